/*
 * Draws and drives the glyph vortex. The widget keeps the settings, copies them into a painter
 * value for each paint, and runs its ticker only above the threshold. The painter rebuilds every
 * stream from the seed on each frame, so a frame depends only on elapsed time, size and settings.
 * Glyphs come from a process-wide pixmap cache keyed by index, brightness level, head flag and
 * colour. The alphabet is checked once against the font so that every index draws a real glyph.
 */
#include "app/widgets/matrix_vortex.h"

#include "app/shell/app_theme.h"
#include "toolkit/ui/reduced_motion.h"

#include "toolkit/core/seeded_random.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <QStaticText>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>
#include <vector>

namespace vaylo {

namespace {

// These are the 35 characters whose indices 0..34 the streams pick from.
const QString kAlphabet = QStringLiteral(
    "\u30A2\u30AB\u30B5\u30BF\u30CA\u30CF\u30DE\u30E4\u30E9\u30EF\u30A4\u30AD\u30B7\u30C1\u30CB"
    "\u30D2\u30DF\u30EA\u30A6"
    "0123456789\u03A6\u03A8\u03A9\u03A3#$");

// The same font is used for the drawability check and for rendering, so the check matches what is
// drawn.
QFont glyphFont() {
    QFont font;
    font.setPixelSize(26);
    font.setWeight(QFont::Bold);
    return font;
}

// Whether the font, with the fallbacks Qt picks for it, has a real glyph for `text` (a missing
// one lays out as glyph 0, drawn as an empty box).
bool drawable(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty())
        return false;
    for (const QGlyphRun& run : runs)
        for (quint32 glyph : run.glyphIndexes())
            if (glyph == 0)
                return false;
    return true;
}

// A soft round glow: a radial gradient standing in for a blurred disc of the given sigma.
void glowDisc(QPainter& p, QPointF centre, double radius, double sigma, const QColor& color) {
    // The gradient reaches 2 sigma past the disc, where it fades to zero. With radius 16 and sigma
    // 10 the edge is at 36 and the half-strength stop at 16/36, about 0.44.
    QRadialGradient g(centre, radius + 2 * sigma);
    g.setColorAt(0, color);
    g.setColorAt(radius / (radius + 2 * sigma), withOpacity(color, color.alphaF() * 0.5));
    g.setColorAt(1, withOpacity(color, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius + 2 * sigma, radius + 2 * sigma);
}

// Colour is part of the key, so each colour gets its own set of pixmaps.
struct GlyphKey {
    int index;
    int level;
    bool head;
    QRgb color;
    auto operator<=>(const GlyphKey&) const = default;
};

// Pre-rendered glyphs, shared by every vortex: at most 35 x 8 x 2 per colour.
const QPixmap& glyphPixmap(const GlyphKey& key) {
    // Entries are never removed, so each new colour adds up to 560 pixmaps.
    static std::map<GlyphKey, QPixmap> cache;
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    const QFont font = glyphFont();
    const QString text = matrixVortexAlphabet().mid(key.index, 1);
    const QFontMetricsF metrics(font);
    const QSizeF size(std::max(1.0, metrics.horizontalAdvance(text)), metrics.height());
    // A 1-pixel margin on each side, with text drawn from (1,1), keeps antialiased edges from
    // being clipped.
    QPixmap pixmap(size.toSize() + QSize(2, 2));
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setFont(font);
        QColor base = QColor::fromRgba(key.color);
        if (key.head)
            base = lerpColor(QColor(Qt::white), base, 0.3);
        // The alpha follows the level: level 0 gives 0.125 and level 7 gives 1.
        p.setPen(withOpacity(base, (key.level + 1) / 8.0));
        p.drawText(QRectF(QPointF(1, 1), size), Qt::AlignCenter, text);
    }
    return cache.emplace(key, std::move(pixmap)).first->second;
}

}  // namespace

const QString& matrixVortexAlphabet() {
    // The static local runs this lambda once, on first use.
    static const QString alphabet = [] {
        const QFont font = glyphFont();
        QString usable;
        std::vector<bool> keep;
        for (const QChar c : kAlphabet) {
            keep.push_back(drawable(QString(c), font));
            if (keep.back())
                usable += c;
        }
        // If nothing is drawable, the original set is kept so every index stays valid.
        if (usable.isEmpty())
            return kAlphabet;
        // Each missing glyph is stood in for by a drawable one, spread over the drawable set, so
        // the streams keep their variety and every index stays valid.
        QString out = kAlphabet;
        for (qsizetype i = 0; i < out.size(); ++i)
            if (!keep[static_cast<std::size_t>(i)])
                out[i] = usable[i % usable.size()];
        return out;
    }();
    return alphabet;
}

int MatrixVortexPainter::streamCount() const {
    // The negated comparison makes a NaN intensity draw nothing.
    if (!(intensity > kThreshold))
        return 0;
    // This gives 10 streams just above the threshold and 34 at full intensity. At 0.5 it gives
    // round(12 + 10) = 22.
    return static_cast<int>(std::round(24 * std::min(intensity, 1.0) + 10));
}

void MatrixVortexPainter::paint(QPainter& painter, QSizeF size) const {
    const double a = std::min(intensity, 1.0);
    // These checks are written negated so that a NaN intensity or size also returns early.
    if (!(a > kThreshold) || !(size.width() > 0) || !(size.height() > 0))
        return;
    const double T = elapsedSeconds;
    const double d = direction < 0 ? -1.0 : 1.0;
    const QPointF C(size.width() / 2, size.height() / 2);
    // L is the reach of the streams. For 800x600, L is 576, beyond the 500-pixel distance to a
    // corner, so streams start off-screen.
    const double L = 0.72 * std::max(size.width(), size.height());

    painter.save();
    QRadialGradient vignette(C, L);
    vignette.setColorAt(0, Qt::transparent);
    vignette.setColorAt(0.35, Qt::transparent);
    // The vignette is clear inside 35% of L and darkens to 0.55 x a at L; PadSpread keeps that
    // darkness beyond L.
    vignette.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.55 * a));
    vignette.setSpread(QGradient::PadSpread);
    painter.fillRect(QRectF(QPointF(0, 0), size), vignette);

    // What follows is added as light onto what lies beneath.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    // Reseeding on every paint gives the same streams each frame. The cast through uint32 maps a
    // negative seed without sign extension.
    SeededRandom random(static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed)));
    const int n = streamCount();
    for (int stream = 0; stream < n; ++stream) {
        // The draws come in a fixed order per stream, so reordering them would change every
        // stream.
        const double r1 = random.nextDouble(), r2 = random.nextDouble(), r3 = random.nextDouble(),
                     r4 = random.nextDouble(), r5 = random.nextDouble();
        const int u = random.nextInt(65536);
        // The base angle turns at 0.8 to 2.6 radians per second in direction d.
        const double b = 2 * std::numbers::pi * r1 + (0.8 + 1.8 * r3) * d * T;
        const double s = 0.16 + 0.24 * r2;
        const double k = 2 + 2.2 * r4;
        // P is the stream's progress, cycling 0.16 to 0.4 times per second and wrapped into [0,
        // 1).
        double P = std::fmod(s * T + r5, 1.0);
        if (P < 0)
            P += 1.0;
        for (int j = 0; j < 12; ++j) {
            // w is the radial position, from 1 at the rim to 0 at the centre, and trailing glyphs
            // sit farther out. With P = 0.3 the head has w = 0.7, and j = 11 would give 1.195,
            // which ends the trail.
            const double w = 1 - P + 0.045 * j;
            if (w > 1.15)
                break;
            const double distance = std::pow(std::clamp(w, 0.0, 1.15), 1.3) * L;
            // The angle grows as w falls, which bends each stream into a spiral.
            const double theta = k * d * (1 - w) + b;
            // Glyphs fade out over the innermost 0.14 of the path.
            const double fade = std::clamp(w / 0.14, 0.0, 1.0);
            const bool head = j == 0;
            // With fade 1 and a = 1, glyph 6 of the tail gets G = 0.75 x 0.5 = 0.375.
            const double G = fade * a * (head ? 1.0 : 0.75 * (1 - j / 12.0));
            if (!(G > 0.02))
                continue;
            // For example, G = 0.375 gives floor(2.996) = level 2.
            const int level = std::clamp(static_cast<int>(std::floor(7.99 * G)), 0, 7);
            // The index advances j + 6 times per second, so glyphs farther down the tail change
            // faster.
            int index = (u + 3 * j + static_cast<int>(std::floor((j + 6) * T))) % 35;
            if (index < 0)
                index += 35;
            painter.save();
            painter.translate(C + distance * QPointF(std::cos(theta), std::sin(theta)));
            // The glyph's x axis is turned to theta + 90 degrees, so the glyph runs along the
            // tangent.
            painter.rotate((theta + std::numbers::pi / 2) * 180 / std::numbers::pi);
            // The scale runs from 0.5 at the centre to 1.3 at w = 1.
            const double scale = 0.8 * w + 0.5;
            painter.scale(scale, scale);
            if (head)
                glowDisc(painter, {0, 0}, 16, 10, withOpacity(color, 0.25 * G));
            const QPixmap& glyph = glyphPixmap({index, level, head, color.rgba()});
            painter.drawPixmap(QPointF(-glyph.width() / 2.0, -glyph.height() / 2.0), glyph);
            painter.restore();
        }
    }

    // p pulses between 0 and 1 at 7 radians per second.
    const double p = 0.5 + 0.5 * std::sin(7 * T);
    const double ringRadius = L * (0.1 + 0.05 * p);
    const double width = 3 * a * p + 2.5;
    // The blurred ring: a wide faint stroke under the sharp one.
    painter.setBrush(Qt::NoBrush);
    // The wide stroke is 12 pixels wider and has 0.35 of the sharp stroke's alpha.
    painter.setPen(QPen(withOpacity(color, 0.35 * a * 0.35), width + 12));
    painter.drawEllipse(C, ringRadius, ringRadius);
    painter.setPen(QPen(withOpacity(color, 0.35 * a), width));
    painter.drawEllipse(C, ringRadius, ringRadius);
    // This restore also ends the additive composition mode.
    painter.restore();
}

MatrixVortex::MatrixVortex(QWidget* parent)
    : QWidget(parent), m_ticker(this, [this](std::chrono::milliseconds elapsed) {
          m_elapsedSeconds = static_cast<double>(elapsed.count()) / 1000.0;
          update();
      }) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

MatrixVortex::~MatrixVortex() {
    // Stopping first keeps the tick callback from calling update during destruction.
    m_ticker.stop();
}

void MatrixVortex::setIntensity(double intensity) {
    // NaN becomes 0 so the threshold comparisons treat it as off.
    m_intensity = std::isnan(intensity) ? 0.0 : intensity;
    syncTicker();
    update();
}

void MatrixVortex::setDirection(double direction) {
    m_direction = direction;
    update();
}

void MatrixVortex::setColor(const QColor& color) {
    m_color = color;
    update();
}

void MatrixVortex::setSeed(int seed) {
    m_seed = seed;
    update();
}

void MatrixVortex::syncTicker() {
    const bool run = m_intensity > MatrixVortexPainter::kThreshold;
    if (run && !m_ticker.isActive()) {
        // Elapsed time is reset so each run's streams start from time zero.
        m_elapsedSeconds = 0.0;
        m_ticker.start();
    } else if (!run && m_ticker.isActive()) {
        m_ticker.stop();
    }
}

MatrixVortexPainter MatrixVortex::painter() const {
    MatrixVortexPainter p;
    p.elapsedSeconds = m_elapsedSeconds;
    // Only the painter gets the clamped value; intensity() returns the raw one.
    p.intensity = std::clamp(m_intensity, 0.0, 1.0);
    // NaN or any non-negative value gives clockwise.
    p.direction = (std::isnan(m_direction) || m_direction >= 0) ? 1 : -1;
    p.color = m_color;
    p.seed = m_seed;
    return p;
}

void MatrixVortex::paintEvent(QPaintEvent*) {
    // Under reduced motion, nothing is drawn.
    if (reducedMotion() || !(m_intensity > MatrixVortexPainter::kThreshold))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    painter().paint(p, size());
}

}  // namespace vaylo
