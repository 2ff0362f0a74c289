/*
 * Plays a burst on an overlay driven by an AnimationController. setTrigger derives a seed and
 * restarts the animation from 0. Each value tick goes through maybeRepaint, which requests a paint
 * only when the FrameKey (progress, colour, alignment, seed) differs from the last one painted.
 * paintFrame is a pure function of its arguments: it reseeds SeededRandom for every frame and
 * draws values in a fixed order, so one seed gives the same flash, rings, shards and embers on
 * every frame of a burst.
 */
#include "app/widgets/impact_burst.h"

#include "app/widgets/soft_shadow.h"
#include "toolkit/ui/easing.h"
#include "toolkit/ui/reduced_motion.h"

#include "toolkit/core/seeded_random.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vaylo {
namespace {

// Replaces the alpha (clamped to 0–1) instead of multiplying it.
QColor at(const QColor& c, double opacity) {
    QColor out = c;
    out.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return out;
}

// A small filled circle softened by a Gaussian blur of `sigma`, approximated by a radial gradient
// (cheap enough for many embers per frame).
void softDot(QPainter& p, QPointF centre, double radius, const QColor& color, double sigma) {
    // The gradient reaches 2 sigma past the radius: full colour out to radius − sigma, half alpha
    // at the radius, transparent at the outer edge. With radius 2 and sigma 3, outer is 8 and the
    // edge stop is 0.25, so the inner stop clamps to 0.
    const double outer = radius + 2 * sigma;
    QRadialGradient g(centre, outer);
    const double edge = outer > 0 ? radius / outer : 0;
    g.setColorAt(0, color);
    g.setColorAt(std::max(0.0, edge - sigma / outer), color);
    g.setColorAt(edge, at(color, color.alphaF() * 0.5));
    g.setColorAt(1, at(color, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, outer, outer);
}

}  // namespace

ImpactBurst::ImpactBurst(QWidget* parent, std::int64_t trigger, QColor color, QPointF alignment,
                         std::chrono::milliseconds duration)
    : DecorativeOverlay(parent),
      m_controller(new AnimationController(this, duration, this)),
      m_trigger(trigger),
      m_color(std::move(color)),
      m_alignment(alignment) {
    connect(m_controller, &AnimationController::valueChanged, this, [this] { maybeRepaint(); });
}

ImpactBurst::~ImpactBurst() {
    // Stopped before the child controller is deleted, so no further tick reaches maybeRepaint
    // during teardown.
    m_controller->stop();
}

std::uint64_t ImpactBurst::seedForTrigger(std::int64_t trigger) {
    // Wrapping 64-bit arithmetic: every trigger value has a seed.
    return static_cast<std::uint64_t>(trigger) * 7349u + 17u;
}

void ImpactBurst::setTrigger(std::int64_t trigger) {
    // Setting the same trigger again plays nothing.
    if (trigger == m_trigger)
        return;
    m_trigger = trigger;
    m_seed = seedForTrigger(trigger);
    m_controller->forward(0.0);
}

void ImpactBurst::setColor(const QColor& color) {
    m_color = color;
    maybeRepaint();
}

void ImpactBurst::setAlignment(QPointF alignment) {
    m_alignment = alignment;
    maybeRepaint();
}

void ImpactBurst::setDuration(std::chrono::milliseconds duration) {
    m_controller->setDuration(duration);
}

ImpactBurst::FrameKey ImpactBurst::currentKey() const {
    return {m_controller->value(), m_color.rgba(), m_alignment, m_seed};
}

void ImpactBurst::maybeRepaint() {
    // A tick that changes nothing drawn causes no repaint.
    if (currentKey() != m_painted)
        update();
}

void ImpactBurst::paintEvent(QPaintEvent*) {
    // The key is recorded even under reduced motion, so later ticks with the same key request no
    // more paints.
    m_painted = currentKey();
    if (reducedMotion())
        return;
    QPainter p(this);
    paintFrame(p, size(), m_painted.t, m_color, m_alignment, m_seed);
}

void ImpactBurst::paintFrame(QPainter& p, QSizeF size, double t, const QColor& color,
                             QPointF alignment, std::uint64_t seed) {
    // The negated test also rejects NaN.
    if (!(t > 0.0 && t < 1.0))
        return;
    // The draw order (base, rotation, squash, shard count, values for each shard, ember count,
    // values for each ember) is part of the figure: adding a draw anywhere shifts every later
    // shape for every seed.
    SeededRandom random(seed);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Plus composition adds colours, so overlapping parts brighten.
    p.setCompositionMode(QPainter::CompositionMode_Plus);

    // Alignment maps −1…1 across the area: for a 200×100 area, (0.5, −1) gives a centre of (150,
    // 0).
    const QPointF c(size.width() / 2 + alignment.x() * size.width() / 2,
                    size.height() / 2 + alignment.y() * size.height() / 2);
    const double e = transformCurve(Curve::easeOutQuart, t);
    const double fade = std::clamp(1 - t, 0.0, 1.0);
    // The base size is 16–22% of the area's smaller side.
    const double base = std::min(size.width(), size.height()) * (random.nextDouble() * 0.06 + 0.16);

    // Flash.
    const double f = std::clamp(1 - t / 0.42, 0.0, 1.0);
    if (f > 0) {
        const double radius = (e * 0.5 + 0.55) * base;
        QRadialGradient g(c, radius);
        g.setColorAt(0, at(Qt::white, f * 0.55));
        g.setColorAt(0.45, at(color, f * 0.3));
        g.setColorAt(1, at(color, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c, radius, radius);
    }

    // Rings, in a rotated and vertically squashed frame.
    const double rotation = random.nextDouble() * std::numbers::pi;
    const double squash = random.nextDouble() * 0.18 + 0.62;
    struct Ring {
        double start, opacity, width;
    };
    for (const Ring ring : {Ring{0.0, 0.5, 5.0}, Ring{0.14, 0.3, 2.6}}) {
        // The second ring starts at t = 0.14, so at t = 0.57 its progress is 0.43 / 0.86 = 0.5. A
        // ring that has not started yet (progress 0) is skipped.
        const double progress = std::clamp((t - ring.start) / (1 - ring.start), 0.0, 1.0);
        if (progress == 0.0 || progress == 1.0)
            continue;
        const double g = 1 - progress;
        const double radius = base * (transformCurve(Curve::easeOutCubic, progress) + 0.28);
        QTransform frame;
        frame.translate(c.x(), c.y());
        frame.rotateRadians(rotation);
        frame.scale(1.0, squash);
        QPainterPath circle;
        circle.addEllipse(QPointF(0, 0), radius, radius);
        QPainterPathStroker stroker;
        // The stroke width thins toward 0.4 as the ring ages.
        stroker.setWidth(ring.width * g + 0.4);
        // The stroke is built around an unscaled circle and then mapped, so the squash also thins
        // the stroke along the short axis.
        const QPainterPath outline = frame.map(stroker.createStroke(circle));
        // A blur of sigma 5 is a design blur radius of (5 - 0.5) / 0.57735.
        paintBoxShadow(p, outline, at(color, ring.opacity * g), (5.0 - 0.5) / 0.57735, 0);
    }

    // Shards.
    const int shards = random.nextInt(6) + 9;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < shards; ++i) {
        // Shards are spaced evenly around the circle, each with a jitter of up to ±0.35 rad.
        const double angle = i * 2 * std::numbers::pi / shards + (random.nextDouble() - 0.5) * 0.7;
        const double speed = random.nextDouble() * 0.9 + 0.55;
        const double outer = (e * speed * 1.35 + 0.4) * base;
        const double inner = std::max(0.0, outer - (0.1 * fade + 0.16) * base * speed);
        const double halfWidth = (random.nextDouble() * 2.2 + 2.6) * fade;
        const bool white = random.nextDouble() < 0.4;
        const QPointF d(std::cos(angle), std::sin(angle));
        const QPointF q(-d.y(), d.x());
        // A thin triangle with its tip outward at `outer` and its base at `inner`, narrowing as
        // the burst fades.
        const QPointF tri[3] = {c + outer * d, c + inner * d + halfWidth * q,
                                c + inner * d - halfWidth * q};
        p.setBrush(white ? at(Qt::white, 0.7 * fade) : at(color, 0.55 * fade));
        p.drawPolygon(tri, 3);
    }

    // Embers: they drop as the burst ages.
    const int embers = random.nextInt(6) + 6;
    for (int i = 0; i < embers; ++i) {
        const double angle = random.nextDouble() * 2 * std::numbers::pi;
        const double k = transformCurve(Curve::easeOutCubic, t) * (random.nextDouble() + 0.5);
        // The t² term pulls the embers downward (y grows down), faster as the burst ages.
        const QPointF centre = c + base * k * 1.5 * QPointF(std::cos(angle), std::sin(angle)) +
                               QPointF(0, t * t * base * 0.9);
        const double radius = (random.nextDouble() * 2 + 1.6) * fade;
        softDot(p, centre, radius, at(color, 0.5 * fade), 3.0);
    }
    // Restores the composition mode and brush for the caller's painter.
    p.restore();
}

}  // namespace vaylo
