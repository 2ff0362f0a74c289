/*
 * Plays a confetti burst over the parent. setTrigger builds a new fixed particle list from a seed
 * and starts the controller from 0, and each controller tick asks for a repaint. maybeRepaint
 * compares the progress, alignment and trigger with what the last paintEvent recorded, so
 * identical frames are skipped. paintFrame is static and works only from size, progress, particles
 * and alignment: every piece's position, rotation, squash and alpha follow from t, so no per-frame
 * state is kept. The constructor records the initial trigger as already painted and spawns
 * nothing.
 */
#include "app/widgets/juice_confetti.h"

#include "app/widgets/soft_shadow.h"
#include "toolkit/ui/reduced_motion.h"

#include "toolkit/core/seeded_random.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vaylo {

JuiceConfetti::JuiceConfetti(QWidget* parent, std::int64_t trigger, std::vector<QColor> colors,
                             QPointF alignment)
    : DecorativeOverlay(parent),
      m_controller(new AnimationController(this, kDuration, this)),
      m_trigger(trigger),
      m_colors(std::move(colors)),
      m_alignment(alignment),
      m_paintedTrigger(trigger) {
    connect(m_controller, &AnimationController::valueChanged, this, [this] { maybeRepaint(); });
}

JuiceConfetti::~JuiceConfetti() {
    m_controller->stop();
}

std::uint64_t JuiceConfetti::seedForTrigger(std::int64_t trigger) {
    // The unsigned arithmetic wraps instead of overflowing, and negative triggers convert modulo
    // 2^64; trigger 5 gives seed 162.
    return static_cast<std::uint64_t>(trigger) * 31u + 7u;
}

void JuiceConfetti::setTrigger(std::int64_t trigger) {
    // Setting the same value again returns early, so it never replays the burst.
    if (trigger == m_trigger)
        return;
    m_trigger = trigger;
    // Uses the colours current at this moment; the pieces keep them until the next trigger.
    m_particles = spawn(seedForTrigger(trigger), m_colors);
    m_controller->forward(0.0);
    maybeRepaint();
}

void JuiceConfetti::setColors(std::vector<QColor> colors) {
    // The colours of pieces already in the air stay; the next trigger uses these.
    m_colors = std::move(colors);
}

void JuiceConfetti::setAlignment(QPointF alignment) {
    m_alignment = alignment;
    maybeRepaint();
}

// Cumulative thresholds: for u evenly spread over [0, 1), 55 % of pieces are strips, 25 % discs,
// 13 % triangles and 7 % glows.
JuiceConfetti::Shape JuiceConfetti::shapeFor(double u) {
    if (u < 0.55)
        return Shape::strip;
    if (u < 0.8)
        return Shape::disc;
    if (u < 0.93)
        return Shape::triangle;
    return Shape::glow;
}

std::vector<JuiceConfetti::Particle> JuiceConfetti::spawn(std::uint64_t seed,
                                                          const std::vector<QColor>& colors) {
    // White and gold are always appended, so the palette is never empty and nextInt always gets at
    // least 2.
    std::vector<QColor> palette = colors;
    palette.emplace_back(Qt::white);
    palette.emplace_back(QColor::fromRgba(kGold));
    SeededRandom random(seed);
    std::vector<Particle> particles;
    particles.reserve(kParticleCount);
    // Each piece draws in a fixed order: six doubles, the palette index, then five more.
    // Reordering these draws changes the figure for every trigger.
    for (int i = 0; i < kParticleCount; ++i) {
        const double u1 = random.nextDouble();
        const double u2 = random.nextDouble();
        const double u3 = random.nextDouble();
        const double u4 = random.nextDouble();
        const double u5 = random.nextDouble();
        const double u6 = random.nextDouble();
        const QColor base =
            palette[static_cast<std::size_t>(random.nextInt(static_cast<int>(palette.size())))];
        const double u7 = random.nextDouble();
        const double u8 = random.nextDouble();
        const double u9 = random.nextDouble();
        const double u10 = random.nextDouble();
        const double u11 = random.nextDouble();

        Particle particle;
        // u1 spreads the angle ±1.2 rad around straight up (−π/2): u1 = 0.5 fires vertically, and
        // u1 = 1 tilts 1.2 rad toward positive x.
        const double angle = (u1 - 0.5) * 2.4 - std::numbers::pi / 2;  // upward, y grows downward
        // Speed ranges from 0.55 to 1.6, in units of travel.
        const double speed = u2 * 1.05 + 0.55;
        particle.velocity = QPointF(std::cos(angle), std::sin(angle)) * speed;
        // Fall ranges from 1.15 to 1.85 and drag from 0.35 to 0.65.
        particle.fall = u4 * 0.7 + 1.15;
        particle.drag = u5 * 0.3 + 0.35;
        particle.size = u6 * 7 + 5;
        particle.color = base;
        // Base alpha ranges from 0.55 to 1.0; paintFrame multiplies it by the fade.
        particle.color.setAlphaF(static_cast<float>(u7 * 0.45 + 0.55));
        particle.spin = (u8 - 0.5) * 14;
        particle.flip = u9 * 9 + 3;
        particle.phase = u10 * 2 * std::numbers::pi;
        particle.sway = (u11 - 0.5) * 0.35;
        particle.shape = shapeFor(u3);
        particles.push_back(particle);
    }
    return particles;
}

void JuiceConfetti::maybeRepaint() {
    if (m_controller->value() != m_paintedT || m_alignment != m_paintedAlignment ||
        m_trigger != m_paintedTrigger)
        update();
}

void JuiceConfetti::paintEvent(QPaintEvent*) {
    // The values are recorded before the early return, so under reduced motion a skipped frame
    // still counts as painted and maybeRepaint stops asking for frames.
    m_paintedT = m_controller->value();
    m_paintedAlignment = m_alignment;
    m_paintedTrigger = m_trigger;
    if (reducedMotion() || m_particles.empty())
        return;
    QPainter p(this);
    paintFrame(p, size(), m_paintedT, m_particles, m_alignment);
}

void JuiceConfetti::paintFrame(QPainter& p, QSizeF size, double t,
                               const std::vector<Particle>& particles, QPointF alignment) {
    // Both ends are excluded, so an unstarted or finished controller paints nothing.
    if (!(t > 0.0 && t < 1.0) || particles.empty())
        return;
    // Alignment maps −1..1 onto the widget: (0, 0) is the centre and (1, −1) the top-right corner.
    const QPointF o(size.width() / 2 + alignment.x() * size.width() / 2,
                    size.height() / 2 + alignment.y() * size.height() / 2);
    const double s = std::min(size.width(), size.height());
    // Fades in over the first 6 % and out over the last 30 %: the fade is 0.5 at t = 0.03, 1 from
    // 0.06 to 0.7, and 0.5 again at t = 0.85.
    const double fade = std::clamp(t / 0.06, 0.0, 1.0) * std::clamp((1 - t) / 0.3, 0.0, 1.0);
    // Distance scales with the shorter side and reaches 0.85 of it at t = 1.
    const double travel = s * 0.85 * t;

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const Particle& particle : particles) {
        // Drag eats into the launch velocity as t grows, fall pulls downward, and sway adds a sine
        // wobble that grows with t. Every term is multiplied by travel, so the paths scale with
        // the widget.
        const double x = (particle.velocity.x() * (1 - particle.drag * t) +
                          std::sin(8 * t + particle.phase) * particle.sway * t) *
                             travel +
                         o.x();
        const double y =
            (particle.velocity.y() * (1 - particle.drag * t) + particle.fall * t) * travel + o.y();
        const double a = std::clamp(particle.color.alphaF() * fade, 0.0, 1.0);
        // Pieces that are almost invisible are skipped.
        if (a <= 0.01)
            continue;
        QColor color = particle.color;
        color.setAlphaF(static_cast<float>(a));

        p.save();
        p.translate(x, y);
        p.rotate((particle.spin * t + particle.phase) * 180.0 / std::numbers::pi);
        // k imitates a piece turning edge-on; the floors of 0.12 and 0.15 keep strips and discs
        // from collapsing into a line.
        const double k = std::abs(0.9 * std::cos(particle.flip * t + particle.phase));
        switch (particle.shape) {
            case Shape::strip: {
                p.scale(1.0, std::max(k, 0.12));
                const double w = 0.8 * particle.size;
                const double h = 1.7 * particle.size;
                QPainterPath path;
                path.addRoundedRect(QRectF(-w / 2, -h / 2, w, h), 1.6, 1.6);
                p.fillPath(path, color);
                break;
            }
            case Shape::disc:
                p.scale(std::max(k, 0.15), 1.0);
                p.setBrush(color);
                p.drawEllipse(QPointF(0, 0), 0.5 * particle.size, 0.5 * particle.size);
                break;
            case Shape::triangle: {
                const double h = 0.55 * particle.size;
                const QPointF tri[3] = {{0, -h}, {h, h}, {-h, h}};
                p.setBrush(color);
                p.drawPolygon(tri, 3);
                break;
            }
            case Shape::glow: {
                // A disc under a sigma-4 blur, added onto what lies beneath.
                p.setCompositionMode(QPainter::CompositionMode_Plus);
                QColor glow = color;
                glow.setAlphaF(static_cast<float>(0.7 * a));
                const double r = 0.55 * particle.size;
                const double outer = r + 8.0;
                QRadialGradient g(QPointF(0, 0), outer);
                g.setColorAt(0, glow);
                // Solid out to r − 4, half alpha at r, clear at r + 8. For size 10, r = 5.5 and
                // outer = 13.5, so the stops fall at about 0.11, 0.41 and 1.
                g.setColorAt(std::max(0.0, (r - 4.0) / outer), glow);
                QColor half = glow;
                half.setAlphaF(glow.alphaF() * 0.5f);
                g.setColorAt(r / outer, half);
                QColor none = glow;
                none.setAlpha(0);
                g.setColorAt(1, none);
                p.setBrush(g);
                p.drawEllipse(QPointF(0, 0), outer, outer);
                break;
            }
        }
        p.restore();
    }
    p.restore();
}

}  // namespace vaylo
