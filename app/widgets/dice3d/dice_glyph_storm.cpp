/*
 * Draws the dice glyph storm and its jackpot ring, and runs the overlay widget that feeds them.
 * Each glyph picture is rendered once, as a glow, a dark edge and a fill stacked from one white
 * mask. It is kept in a process-wide cache keyed by text, even pixel size and a colour whose alpha
 * is cut to 16 steps, so a frame only blits pixmaps. The widget's setters store state and repaint,
 * and syncRolling() starts or zeroes the two animations. painter() copies that state into a
 * DiceGlyphStormPainter, whose paint() lays out every glyph again from a seeded random stream on
 * each frame.
 */
#include "app/widgets/dice3d/dice_glyph_storm.h"

#include "app/shell/app_theme.h"
#include "app/widgets/dice3d/dice_room_atmosphere.h"
#include "app/widgets/soft_shadow.h"
#include "toolkit/ui/reduced_motion.h"

#include "toolkit/core/seeded_random.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <numbers>
#include <tuple>

namespace vaylo {

namespace {

// At the cap the oldest inserted picture goes first. A cache hit does not move its key to the
// back, so eviction follows insertion order, not use.
constexpr std::size_t kCacheCap = 512;

// The glyph's two text shadows, as blur radii.
constexpr double kGlowBlur = 14.0;
constexpr double kEdgeBlur = 4.0;
// The jackpot oval's glow: a normal blur of this sigma.
constexpr double kOvalSigma = 6.0;

// A glyph's shadow: its shape blurred by the sigma a design blur radius stands for, in a colour.
// Glyph pictures are made once and cached, so the blur costs nothing per frame.
QImage shadowOf(const QImage& mask, double blurRadius, const QColor& color) {
    return blurredSilhouette(mask, blurRadiusToSigma(blurRadius), color);
}

using GlyphKey = std::tuple<QString, int, QRgb>;

struct GlyphCache {
    std::list<GlyphKey> order;  // oldest first
    std::map<GlyphKey, QPixmap> pictures;
};

GlyphCache& glyphCache() {
    static GlyphCache cache;
    return cache;
}

// The glyph's picture: heaviest weight, with a glow of its own colour and a dark edge.
const QPixmap& glyph(const QString& text, const QColor& color, double size) {
    // Sizes snap to even pixels and alpha to 16 levels so that nearby values share one picture.
    // For example, size 13.7 gives round(6.85) = 7, so 14 px, and alpha 0.5 gives round(7.5) = 8,
    // times 17 is 136.
    const int quantSize = 2 * static_cast<int>(std::round(size / 2));
    QColor quant = color;
    quant.setAlpha(static_cast<int>(std::round(color.alphaF() * 15)) * 17);
    const GlyphKey key{text, quantSize, quant.rgba()};
    auto& cache = glyphCache();
    if (auto it = cache.pictures.find(key); it != cache.pictures.end())
        return it->second;
    // Eviction runs before the new picture is inserted, so the map holds at most kCacheCap
    // entries.
    if (cache.pictures.size() >= kCacheCap) {
        cache.pictures.erase(cache.order.front());
        cache.order.pop_front();
    }
    QFont font;
    font.setPixelSize(std::max(2, quantSize));
    font.setWeight(QFont::Black);
    const QFontMetrics metrics(font);
    // Room for the wider shadow to fade out on every side: past two sigmas from the glyph's
    // edge a glow keeps under a fiftieth of its strength.
    const int pad = static_cast<int>(std::ceil(2 * blurRadiusToSigma(kGlowBlur)));
    // The mask is the text's advance and line height plus the pad on each side, and the text is
    // drawn pad in from the top-left, on its baseline.
    const QSize box(metrics.horizontalAdvance(text) + 2 * pad, metrics.height() + 2 * pad);
    QImage mask(box, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QPointF(pad, pad + metrics.ascent()), text);
    }
    QImage picture(box, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        // Layers go bottom to top: the wide glow in the glyph's colour at 85% of its alpha, then
        // the dark edge, then the crisp fill from an unblurred silhouette.
        QPainter p(&picture);
        p.drawImage(0, 0, shadowOf(mask, kGlowBlur, withOpacity(quant, quant.alphaF() * 0.85)));
        p.drawImage(0, 0, shadowOf(mask, kEdgeBlur, QColor(0, 0, 0, 0xDD)));
        p.drawImage(0, 0, blurredSilhouette(mask, 0.0, quant));
    }
    cache.order.push_back(key);
    return cache.pictures.emplace(key, QPixmap::fromImage(picture)).first->second;
}

void drawCentred(QPainter& p, const QPixmap& picture) {
    p.drawPixmap(QPointF(-picture.width() / 2.0, -picture.height() / 2.0), picture);
}

// Any room other than street_cash and cyber_rolls falls back to the six die faces. The street set
// repeats "$", so dollar signs come up three times as often as "+".
const QStringList& glyphSet(const QString& room) {
    static const QStringList street{"$", "$", "+", "$"};
    static const QStringList cyber{"0", "1", "<", ">", "{", "}", "/", "#", "+", ";"};
    static const QStringList faces{"\u2680", "\u2681", "\u2682", "\u2683", "\u2684", "\u2685"};
    if (room == QLatin1String("street_cash"))
        return street;
    if (room == QLatin1String("cyber_rolls"))
        return cyber;
    return faces;
}

}  // namespace

int diceGlyphCacheSize() {
    return static_cast<int>(glyphCache().pictures.size());
}

int DiceGlyphStormPainter::glyphCount() const {
    // Below 0.001 the count is zero, NaN included because the comparison fails. Otherwise it is 12
    // plus up to 14 more: intensity 0.5 gives 12 + round(7) = 19, and anything at or above 1 gives
    // 26.
    if (!(intensity > 0.001))
        return 0;
    return 12 + static_cast<int>(std::round(14 * std::min(intensity, 1.0)));
}

void DiceGlyphStormPainter::paint(QPainter& p, QSizeF size) const {
    const double W = size.width(), H = size.height();
    const double a = std::clamp(intensity, 0.0, 1.0);
    // Nothing is drawn on an empty area, or when the storm is off and no jackpot burst runs.
    if (!(W > 0) || !(H > 0) || (!(a > 0.001) && !jackpotActive))
        return;
    // An empty palette falls back to white, so the modulo indexing below always finds a colour.
    const std::vector<QColor> L = colors.empty() ? std::vector<QColor>{Qt::white} : colors;

    if (a > 0.001) {
        // The generator restarts from the same seed on every frame, so each glyph keeps its base
        // spot and draws, and only the phase terms move it. Every glyph takes exactly five draws;
        // changing that count reshuffles every glyph after it.
        SeededRandom random(static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed)));
        const int n = glyphCount();
        const double t = std::numbers::pi * rollPhase;
        const QStringList& set = glyphSet(environmentId);
        const bool street = environmentId == QLatin1String("street_cash");
        for (int i = 0; i < n; ++i) {
            const double r1 = random.nextDouble(), r2 = random.nextDouble(),
                         r3 = random.nextDouble(), r4 = random.nextDouble(),
                         r5 = random.nextDouble();
            // o is the glyph's own phase offset and u its speed factor, from 0.65 to 2.45. k
            // pulses between 0.72 and 1.14 and scales both size and opacity.
            const double o = 2 * std::numbers::pi * r3, u = 0.65 + 1.8 * r4;
            const double k = 0.72 + 0.42 * std::abs(std::sin(2 * t * u + o));
            const double glyphSize = (13 + 31 * r5) * (0.62 + 0.58 * a) * k;
            // The wobble amplitude grows from 3 px at the lowest intensity to 15 px at full. x and
            // y sway around the drawn base point at different rates.
            const double w = 3 + 12 * a;
            const double x = r1 * W + w * std::sin(8 * t + o);
            const double y = r2 * H + w * std::cos(6 * t * u + o);
            const QColor color = withOpacity(L[static_cast<std::size_t>(i) % L.size()],
                                             (0.72 + 0.22 * k) * (0.12 + 0.46 * a));
            // Even glyphs turn one way and odd ones the other, at a rate set by their own u.
            const double angle = o + (i % 2 == 0 ? 1 : -1) * 2 * t * u;
            p.save();
            p.translate(x, y);
            p.rotate(angle * 180 / std::numbers::pi);
            // In the street room every third glyph is a banknote, half again as large, in place of
            // a text glyph.
            if (street && i % 3 == 0)
                paintDiceBanknote(p, color, 1.5 * glyphSize);
            else
                drawCentred(p, glyph(set[i % set.size()], color, glyphSize));
            p.restore();
        }
    }

    if (jackpotActive) {
        // Over the burst the ring's radius grows from 6% to 64% of the shorter side. q = sin(pi v)
        // fades the glyphs and the oval in and back out, peaking halfway, at v = 0.5.
        const double v = std::clamp(jackpotPhase, 0.0, 1.0);
        const double c = std::numbers::pi * v;
        const double q = std::clamp(std::sin(c), 0.0, 1.0);
        const QPointF C(W / 2, 0.45 * H);
        const QColor K = lerpColor(L.front(), QColor::fromRgba(0xFFFFE274), 0.62);
        const double m = std::min(W, H);
        const double R = m * (0.06 + 0.58 * v);
        static const QStringList ring{"4", "5", "6", "\u2726"};
        // 28 glyphs are spaced evenly round an ellipse flattened to 0.64 of its width, and the
        // ring turns slowly with v. f wobbles each glyph's radius by up to 16 px across and 7.2 px
        // down.
        for (int i = 0; i < 28; ++i) {
            const double g = 2 * std::numbers::pi * i / 28 + 0.7 * v;
            const double f = std::sin(2.3 * i + 8 * c);
            const double x = W / 2 + std::cos(g) * (R + 16 * f);
            const double y = 0.45 * H + std::sin(g) * (0.64 * R + 7.2 * f);
            const double glyphSize = (22 + 6 * (i % 5)) * (0.72 + 0.72 * q);
            // Every fourth glyph is white; the rest use the first palette colour blended toward a
            // fixed highlight.
            const QColor color = withOpacity(i % 4 == 3 ? QColor(Qt::white) : K, 0.88 * q);
            p.save();
            p.translate(x, y);
            p.rotate((g + (i % 2 == 0 ? 2 * c : -2 * c)) * 180 / std::numbers::pi);
            drawCentred(p, glyph(ring[i % 4], color, glyphSize));
            p.restore();
        }
        // The oval is capped at 680 by 360 px before scaling, then grows from 0.42 to 1.2 times
        // that. Only its outline stroke, 3 to 8 px wide, is filled with the blur.
        const double grow = 0.42 + 0.78 * v;
        const double ow = std::min(0.74 * W, 680.0) * grow, oh = std::min(0.48 * H, 360.0) * grow;
        QPainterPath oval;
        oval.addEllipse(C, ow / 2, oh / 2);
        QPainterPathStroker stroker;
        stroker.setWidth(3 + 5 * q);
        paintBlurredFill(p, stroker.createStroke(oval), withOpacity(K, 0.72 * q), kOvalSigma);
    }
}

// The roll animation loops every 1.5 s and the jackpot burst runs once over 1.75 s. Each tick of
// either one repaints.
DiceGlyphStorm::DiceGlyphStorm(QWidget* parent)
    : QWidget(parent),
      m_roll(this, std::chrono::milliseconds(1500)),
      m_jackpot(this, std::chrono::milliseconds(1750)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    connect(&m_roll, &AnimationController::valueChanged, this, [this] { update(); });
    connect(&m_jackpot, &AnimationController::valueChanged, this, [this] { update(); });
}

// Both animations are stopped first, before the widget's members are torn down.
DiceGlyphStorm::~DiceGlyphStorm() {
    m_roll.stop();
    m_jackpot.stop();
}

bool DiceGlyphStorm::motionAllowed() const {
    return !reducedMotion();
}

// The roll loops only while motion is allowed and the intensity is on. repeat() is not called
// again on a loop that is already running, so its phase does not jump. Otherwise the roll's value
// drops to 0. The jackpot is touched here only under reduced motion.
void DiceGlyphStorm::syncRolling() {
    if (motionAllowed() && m_intensity > 0.001) {
        if (!m_roll.isAnimating())
            m_roll.repeat();
    } else {
        m_roll.setValue(0.0);
    }
    if (!motionAllowed())
        m_jackpot.setValue(0.0);
}

void DiceGlyphStorm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    syncRolling();
}

void DiceGlyphStorm::setIntensity(double intensity) {
    // NaN becomes 0. Other values are kept as given and clamped to 0..1 only when painter() builds
    // the snapshot.
    m_intensity = std::isnan(intensity) ? 0.0 : intensity;
    syncRolling();
    update();
}

void DiceGlyphStorm::setJackpotCount(int count) {
    const int previous = std::exchange(m_jackpotCount, count);
    syncRolling();
    // A burst starts only when the count changes to a positive value. Setting the same count
    // again, or dropping to 0, fires none.
    if (motionAllowed() && count != previous && count > 0)
        m_jackpot.forward(0.0);
    update();
}

void DiceGlyphStorm::setColors(std::vector<QColor> colors) {
    m_colors = std::move(colors);
    update();
}

void DiceGlyphStorm::setSeed(int seed) {
    m_seed = seed;
    update();
}

void DiceGlyphStorm::setEnvironmentId(const QString& id) {
    m_environmentId = id;
    update();
}

DiceGlyphStormPainter DiceGlyphStorm::painter() const {
    DiceGlyphStormPainter p;
    p.rollPhase = m_roll.value();
    p.intensity = std::clamp(m_intensity, 0.0, 1.0);
    p.jackpotPhase = m_jackpot.value();
    // A burst counts as active while it runs, or when its value is left strictly between 0 and 1.
    // A value of exactly 0 or 1 hides the ring.
    p.jackpotActive =
        m_jackpot.isAnimating() || (m_jackpot.value() > 0.0 && m_jackpot.value() < 1.0);
    p.colors = m_colors;
    p.seed = m_seed;
    p.environmentId = m_environmentId;
    return p;
}

void DiceGlyphStorm::paintEvent(QPaintEvent*) {
    // Under reduced motion nothing is drawn at all, whatever the painter snapshot holds.
    if (reducedMotion())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    painter().paint(p, size());
}

}  // namespace vaylo
