/*
 * Paints the stage's 2D overlays with QPainter: a strike arc traced along a quadratic curve from
 * the attacker's side toward its target, growing with progress and capped by an arrowhead, with a
 * puff of dust and stars when it lands; an impact burst of eight spokes that fade in and out; and
 * the 2D stage's floor. Positions are fractions of the painted size, so the strokes scale with the
 * widget. Each public painter saves and restores the painter state, so callers can layer them in
 * any order. questWithAlpha supplies every translucent colour.
 */
#include "app/widgets/quest3d/quest_stage_painters.h"

#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vaylo {

namespace {

const QColor kCyanAccent(0x18, 0xFF, 0xFF);
const QColor kPurpleAccent(0xE0, 0x40, 0xFB);
const QColor kOrangeAccent(0xFF, 0xAB, 0x40);
const QColor kAmberAccent(0xFF, 0xD7, 0x40);
const QColor kRedAccent(0xFF, 0x52, 0x52);

// Round caps and joins let the wide glow pens end and bend without square corners.
QPen roundPen(const QColor& c, double width) {
    QPen pen(c, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Four-pointed star: eight vertices alternate between the full radius (even k) and 0.34 of it,
// stepping 45° from straight up because of the -π/2 offset, so k = 0 is the top point and k = 2
// the right one.
void drawStar(QPainter& p, const QPointF& centre, const QColor& colour, double radius) {
    QPainterPath star;
    for (int k = 0; k < 8; ++k) {
        const double r = k % 2 == 0 ? radius : 0.34 * radius;
        const double angle = k * std::numbers::pi / 4 - std::numbers::pi / 2;
        const QPointF at = centre + QPointF(std::cos(angle), std::sin(angle)) * r;
        if (k == 0)
            star.moveTo(at);
        else
            star.lineTo(at);
    }
    star.closeSubpath();
    p.fillPath(star, colour);
}

// Landing puff at the arc's end e, where s (0..1) is how far the landing has played. a = sin(πs)
// rises to 1 at s = 0.5 and falls back to 0 at s = 1, so dust and stars fade in, then out. Dust
// offsets spread from 0.55 to 1.0 of their base as s grows while their radii follow a, and the
// stars drift outward from e by s.
void paintScuffle(QPainter& p, const QPointF& e, const QColor& k, double s) {
    const double a = std::clamp(std::sin(std::numbers::pi * s), 0.0, 1.0);
    p.setPen(Qt::NoPen);
    p.setBrush(questWithAlpha(Qt::white, 0.12 * a));
    // Each row holds an x offset, a y offset and a radius, in logical pixels.
    const double dust[4][3] = {{-17, 3, 10}, {-5, -6, 13}, {9, -3, 11}, {18, 5, 8}};
    for (const auto& d : dust) {
        const double grow = 0.45 * s + 0.55;
        p.drawEllipse(e + QPointF(d[0], d[1]) * grow, d[2] * a, d[2] * a);
    }
    const QColor star = questWithAlpha(k, 0.86 * a);
    drawStar(p, e + QPointF(-18, -18) * s, star, 5.5);
    drawStar(p, e + QPointF(17, -12) * s, star, 4.2);
    drawStar(p, e + QPointF(5, 17) * s, star, 3.6);
}

}  // namespace

// Any changed field means a repaint; progress is compared exactly, so every new animation value
// redraws.
bool QuestStrikePainter::shouldRepaint(const QuestStrikePainter& old) const {
    return old.isHero != isHero || old.isSpell != isSpell || old.isMiss != isMiss ||
           old.progress != progress;
}

void QuestStrikePainter::paint(QPainter& p, const QSizeF& size) const {
    const double w = size.width(), h = size.height();
    // The hero strikes from 0.3 of the width toward 0.69 and the villain mirrors that (0.7 toward
    // 0.31). A miss ends short and higher (0.62 or 0.38, at 0.39 of the height), so the arc passes
    // over the target.
    const QPointF s((isHero ? 0.3 : 0.7) * w, 0.53 * h);
    const QPointF e((isMiss ? (isHero ? 0.62 : 0.38) : (isHero ? 0.69 : 0.31)) * w,
                    (isMiss ? 0.39 : 0.5) * h);
    // One control point above the centre bends every arc upward, whichever side attacks.
    const QPointF control(0.5 * w, 0.34 * h);
    const QColor k = isSpell ? kPurpleAccent : (isHero ? kCyanAccent : kOrangeAccent);
    const QPen glow = roundPen(questWithAlpha(k, isMiss ? 0.06 : 0.12), isSpell ? 9 : 7);
    const QPen core = roundPen(questWithAlpha(k, isMiss ? 0.28 : 0.48), isSpell ? 2.4 : 2.2);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Clamped so an overshooting animation value cannot push the arc past e or run it backward.
    const double progress01 = std::clamp(progress, 0.0, 1.0);

    // The curve as a fine polyline with its running length, so that the leading part up to a
    // length and the tangent there come from one pass (a path's own length queries re-measure
    // the whole curve each time).
    constexpr int kSamples = 64;
    std::array<QPointF, kSamples + 1> points;
    std::array<double, kSamples + 1> running{};
    // Samples B(t) = u²·s + 2ut·control + t²·e at 65 points; running[i] is the polyline length up
    // to point i, with running[0] = 0.
    for (int i = 0; i <= kSamples; ++i) {
        const double t = double(i) / kSamples;
        const double u = 1 - t;
        points[i] = u * u * s + 2 * u * t * control + t * t * e;
        if (i > 0)
            running[i] = running[i - 1] + QLineF(points[i - 1], points[i]).length();
    }
    // The length of arc to draw: a 400 px curve at progress 0.25 gives 100 px.
    const double reach = running[kSamples] * progress01;
    QPainterPath lead(s);
    QPointF tip = s;
    QPointF direction;
    // Walks the segments up to the one containing reach and interpolates inside it. With
    // running[i-1] = 90, running[i] = 105 and reach = 100, f = 10/15, so the tip sits two thirds
    // along that segment. direction keeps the last non-zero unit tangent for the arrowhead;
    // zero-length segments leave it unchanged.
    for (int i = 1; i <= kSamples; ++i) {
        const QPointF step = points[i] - points[i - 1];
        const double segment = running[i] - running[i - 1];
        if (running[i] >= reach) {
            const double f = segment > 0 ? (reach - running[i - 1]) / segment : 0.0;
            tip = points[i - 1] + step * f;
            if (segment > 0)
                direction = step / segment;
            lead.lineTo(tip);
            break;
        }
        lead.lineTo(points[i]);
        tip = points[i];
        if (segment > 0)
            direction = step / segment;
    }
    // Glow first, then the thin core over it, so the bright line sits on a soft halo.
    if (progress01 > 0) {
        p.strokePath(lead, glow);
        p.strokePath(lead, core);
    }
    // From progress 0.04 on, an arrowhead: two lines from the tip to points 11 px back along the
    // tangent and 4.5 px either side, n being the tangent turned 90°. The null check skips it when
    // the curve has no length.
    if (progress01 > 0.04 && !direction.isNull()) {
        const QPointF u = direction;
        const QPointF n(-u.y(), u.x());
        const QPointF back = tip - 11 * u;
        p.setPen(core);
        p.drawLine(tip, back + 4.5 * n);
        p.drawLine(tip, back - 4.5 * n);
    }
    // Spells add three amber sparks at fixed spots above the centre, dimmer and smaller on a miss.
    if (isSpell) {
        p.setPen(Qt::NoPen);
        p.setBrush(questWithAlpha(kAmberAccent, isMiss ? 0.4 : 0.82));
        const double r = isMiss ? 2 : 3;
        for (const QPointF c : {QPointF(0.43 * w, 0.4 * h), QPointF(0.53 * w, 0.36 * h),
                                QPointF(0.61 * w, 0.4 * h)}) {
            p.drawEllipse(c, r, r);
        }
    }
    // On a hit the scuffle plays over the last 44% of the arc: progress 0.78 gives s = 0.22 / 0.44
    // = 0.5, the peak of its fade.
    if (!isMiss && progress01 > 0.56)
        paintScuffle(p, e, k, std::clamp((progress01 - 0.56) / 0.44, 0.0, 1.0));
    p.restore();
}

// Burst on the hit actor's side (0.3 of the width for the hero, 0.69 for the villain). Alpha
// follows sin(π·progress), 0 at both ends and full at 0.5, while the spokes reach from 7 px out to
// between 12 and 32 px, leaving the hit point clear.
void QuestImpactPainter::paint(QPainter& p, const QSizeF& size) const {
    const QColor k = isHero ? kRedAccent : kAmberAccent;
    const double a = std::clamp(std::sin(std::numbers::pi * progress), 0.0, 1.0);
    const QPen glow = roundPen(questWithAlpha(k, 0.2 * a), 11);
    const QPen core = roundPen(questWithAlpha(k, 0.78 * a), 3.5);
    const QPointF q((isHero ? 0.3 : 0.69) * size.width(), 0.5 * size.height());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Eight spokes 45° apart, each stroked twice: wide glow, then core.
    for (int k8 = 0; k8 < 8; ++k8) {
        const double theta = k8 * std::numbers::pi / 4;
        const QPointF dir(std::cos(theta), std::sin(theta));
        const QLineF spoke(q + 7 * dir, q + (12 + 20 * progress) * dir);
        p.setPen(glow);
        p.drawLine(spoke);
        p.setPen(core);
        p.drawLine(spoke);
    }
    p.restore();
}

// Takes the colour by value, so the caller's colour is unchanged.
QColor questWithAlpha(QColor c, double alpha) {
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

// A trapezoid 0.76 of the width across at 0.7 of the height, narrowing to 0.39 at 0.48, with a
// short pale line across its middle.
void paintQuestFallbackFloor(QPainter& p, const QSizeF& size) {
    const double w = size.width(), h = size.height();
    QPainterPath floor;
    floor.moveTo(0.16 * w, 0.7 * h);
    floor.lineTo(0.36 * w, 0.48 * h);
    floor.lineTo(0.75 * w, 0.48 * h);
    floor.lineTo(0.92 * w, 0.7 * h);
    floor.closeSubpath();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(floor, questWithAlpha(QColor(0x18, 0x26, 0x3F), 0.76));
    p.setPen(roundPen(questWithAlpha(Qt::white, 0.1), 3));
    p.drawLine(QPointF(0.44 * w, 0.57 * h), QPointF(0.56 * w, 0.57 * h));
    p.restore();
}

}  // namespace vaylo
