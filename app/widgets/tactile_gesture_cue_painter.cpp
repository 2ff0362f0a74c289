/*
 * Draws the gesture hint as vector strokes in a 160 by 160 design space that paintGestureCue
 * centres and scales into the surface's shorter side. A phase in 0..1 feeds three timing curves:
 * the loop's overall opacity, steady travel for spin and shake, and the flick's out-and-back
 * travel. The opacity multiplies every paint. Each mode draws a faint guide with arrowheads, then
 * the travelled part twice (glow, then active stroke), and finally the ghost finger at the tip, so
 * the finger lies on top.
 */
#include "app/widgets/tactile_gesture_cue_painter.h"

#include "app/shell/app_theme.h"
#include "toolkit/ui/easing.h"

#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vaylo {
namespace {

QColor at(const QColor& color, double opacity) {
    return withOpacity(color, opacity);
}

// guide is always a faint white, while glow and active use the cue's colour.
enum class Look { guide, glow, active };

struct Paints {
    QColor cue;
    double opacity;
};

// Strokes a path with one of the three paints. QPainter has no blur: the blurred glow is a few
// widening, fading passes, which reads the same at the hint's size.
void stroke(QPainter& p, const Paints& paints, Look look, const QPainterPath& path) {
    p.setBrush(Qt::NoBrush);
    if (look == Look::glow) {
        for (int i = 0; i < 4; ++i) {
            // Four passes widen from 8 px in 5 px steps while alpha falls as 0.17 × opacity ×
            // 0.55, 0.45, 0.35 and 0.25; at full opacity the first pass has alpha of about 0.094.
            QPen pen(at(paints.cue, 0.17 * paints.opacity * (0.55 - 0.1 * i)), 8.0 + 5.0 * i);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            p.drawPath(path);
        }
        return;
    }
    // The guide ignores the cue's colour and is always white.
    QPen pen = look == Look::guide ? QPen(at(Qt::white, 0.3 * paints.opacity), 2.4)
                                   : QPen(at(paints.cue, 0.62 * paints.opacity), 3.2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.drawPath(path);
}

void strokeLine(QPainter& p, const Paints& paints, Look look, QPointF a, QPointF b) {
    QPainterPath path(a);
    path.lineTo(b);
    stroke(p, paints, look, path);
}

void strokeArc(QPainter& p, const Paints& paints, Look look, QPointF centre, double radius,
               double start, double sweep) {
    QPainterPath path;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Angles here run clockwise from +x with y down; Qt's arcs run counter-clockwise in degrees.
    path.arcMoveTo(box, -start * 180.0 / std::numbers::pi);
    path.arcTo(box, -start * 180.0 / std::numbers::pi, -sweep * 180.0 / std::numbers::pi);
    stroke(p, paints, look, path);
}

void arrowHead(QPainter& p, const Paints& paints, QPointF tip, QPointF direction) {
    const double length = std::hypot(direction.x(), direction.y());
    // A zero direction draws no arrowhead.
    if (length == 0.0)
        return;
    const QPointF u = direction / length;
    const QPointF n(-u.y(), u.x());
    // Two barbs, 9 px deep and 4.5 px to either side of the shaft, meet at the tip; n is u turned
    // a quarter turn.
    const QPointF base = tip - 9.0 * u;
    strokeLine(p, paints, Look::guide, tip, base + 4.5 * n);
    strokeLine(p, paints, Look::guide, tip, base - 4.5 * n);
}

// The fingertip's rounded top lies just above the origin and the hand reaches down to y 56, so the
// origin is the point of contact.
QPainterPath fingerPath() {
    QPainterPath path;
    path.moveTo(-6, 24);
    path.lineTo(-6, 0);
    path.cubicTo(-6, -8, 6, -8, 6, 0);
    path.lineTo(6, 23);
    path.cubicTo(10, 18, 17, 21, 17, 29);
    path.lineTo(17, 39);
    path.cubicTo(17, 50, 10, 56, 0, 56);
    path.lineTo(-7, 56);
    path.cubicTo(-15, 56, -20, 50, -21, 42);
    path.lineTo(-23, 31);
    path.cubicTo(-24, 25, -17, 22, -13, 27);
    path.lineTo(-6, 34);
    path.closeSubpath();
    return path;
}

void softDisc(QPainter& p, QPointF centre, double radius, const QColor& color, double sigma) {
    // The gradient reaches 2σ past the radius: solid up to inner - 0.15, then fading to
    // transparent. With radius 18 and σ 8 the outer radius is 34, inner is about 0.53, and the
    // disc is solid to about 0.38.
    QRadialGradient g(centre, radius + 2 * sigma);
    const double inner = radius / (radius + 2 * sigma);
    g.setColorAt(0, color);
    g.setColorAt(std::max(0.0, inner - 0.15), color);
    g.setColorAt(1, at(color, 0.0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius + 2 * sigma, radius + 2 * sigma);
}

void ghostFinger(QPainter& p, const Paints& paints, QPointF point, double rotation = 0.0) {
    const double o = paints.opacity;
    p.save();
    p.translate(point);
    p.rotate(rotation * 180.0 / std::numbers::pi);
    softDisc(p, {0, 0}, 18, at(paints.cue, 0.2 * o), 8);

    // Built once and shared by every call.
    static const QPainterPath finger = fingerPath();
    p.save();
    p.translate(0, 3);
    p.setPen(Qt::NoPen);
    // The shadow is three copies shifted 3 px down and 0, 4 and 8% larger, each at 0.08 × opacity
    // black, overlapping to about 0.24 where all three cover.
    for (int i = 0; i < 3; ++i) {
        p.setBrush(at(Qt::black, 0.24 * o / 3.0));
        const double grow = 1.0 + 0.04 * i;
        p.save();
        p.scale(grow, grow);
        p.drawPath(finger);
        p.restore();
    }
    p.restore();

    p.setPen(Qt::NoPen);
    p.setBrush(at(Qt::white, 0.42 * o));
    p.drawPath(finger);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(at(paints.cue, 0.78 * o), 1.5));
    p.drawPath(finger);

    // The ring and dot mark the contact point at the origin.
    p.setPen(QPen(at(Qt::white, 0.7 * o), 2));
    p.drawEllipse(QPointF(0, 0), 14, 14);
    p.setPen(Qt::NoPen);
    p.setBrush(at(paints.cue, 0.82 * o));
    p.drawEllipse(QPointF(0, 0), 4, 4);
    p.restore();
}

void upwardFlick(QPainter& p, const Paints& paints, double phase) {
    const QPointF start(80, 103);
    const QPointF end(80, 42);
    // The tip moves from y 103 toward y 42; travel 0.5 puts it at y 72.5. The guide runs further,
    // to y 32, with its arrow at y 30.
    const QPointF tip = start + (end - start) * gestureCueFlickTravel(phase);
    strokeLine(p, paints, Look::guide, start, {80, 32});
    arrowHead(p, paints, {80, 30}, {0, -1});
    strokeLine(p, paints, Look::glow, start, tip);
    strokeLine(p, paints, Look::active, start, tip);
    ghostFinger(p, paints, tip);
}

void circularSpin(QPainter& p, const Paints& paints, double phase) {
    const QPointF centre(80, 69);
    constexpr double radius = 37;
    // The tip sits at angle theta - π/2, so it starts at the top of the circle and, with y down,
    // runs clockwise as travel grows.
    const double theta = 2 * std::numbers::pi * gestureCueMotionTravel(phase);
    const QPointF tip = centre + radius * QPointF(std::cos(theta - std::numbers::pi / 2),
                                                  std::sin(theta - std::numbers::pi / 2));
    strokeArc(p, paints, Look::guide, centre, radius, -std::numbers::pi / 2, 5.403539364174444);
    constexpr double end = 3.8327430373795472;
    arrowHead(p, paints, centre + radius * QPointF(std::cos(end), std::sin(end)),
              {-std::sin(end), std::cos(end)});
    strokeArc(p, paints, Look::glow, centre, radius, -std::numbers::pi / 2, theta);
    strokeArc(p, paints, Look::active, centre, radius, -std::numbers::pi / 2, theta);
    ghostFinger(p, paints, tip);
}

void shake(QPainter& p, const Paints& paints, double phase) {
    // sin(4π·travel) makes two full side-to-side swings over the travel. The tip reaches x 80 ±
    // 38, and the finger tilts up to 0.07 rad at the extremes.
    const double s = std::sin(4 * std::numbers::pi * gestureCueMotionTravel(phase));
    const QPointF tip(80 + 38 * s, 70);
    strokeLine(p, paints, Look::guide, {36, 70}, {124, 70});
    arrowHead(p, paints, {36, 70}, {-1, 0});
    arrowHead(p, paints, {124, 70}, {1, 0});
    strokeLine(p, paints, Look::glow, {80, 70}, tip);
    strokeLine(p, paints, Look::active, {80, 70}, tip);
    ghostFinger(p, paints, tip, 0.07 * s);
}

}  // namespace

// Starts at 0.18, eases up to 1 by phase 0.1, holds until 0.68, eases back to 0.18 by 0.78 and
// rests there. The loop therefore ends at the same opacity it starts with.
double gestureCueLoopOpacity(double p) {
    if (p < 0.1)
        return 0.18 + 0.82 * transformCurve(Curve::easeOut, p / 0.1);
    if (p <= 0.68)
        return 1.0;
    if (p < 0.78)
        return 1.0 - 0.82 * transformCurve(Curve::easeInOut, (p - 0.68) / 0.1);
    return 0.18;
}

double gestureCueMotionTravel(double p) {
    // Zero until 0.1, then eased over 0.1..0.76, then 1. For example, phase 0.43 feeds the curve
    // 0.33 / 0.66 = 0.5.
    if (p <= 0.1)
        return 0.0;
    if (p < 0.76)
        return transformCurve(Curve::easeInOutCubic, (p - 0.1) / 0.66);
    return 1.0;
}

// Goes out by 0.58, holds until 0.76 and returns to 0 by phase 1, so the finger is back at its
// start when the loop restarts.
double gestureCueFlickTravel(double p) {
    if (p <= 0.1)
        return 0.0;
    if (p < 0.58)
        return transformCurve(Curve::easeOutCubic, (p - 0.1) / 0.48);
    if (p <= 0.76)
        return 1.0;
    return 1.0 - transformCurve(Curve::easeInOutCubic, (p - 0.76) / 0.24);
}

double gestureCueExtent(QSizeF available, QSizeF screen) {
    const auto bounded = [](double v, double fallback) {
        // Infinite sides, or sides at QWIDGETSIZE_MAX, fall back to the screen's; an empty screen
        // size then yields 0.
        return std::isinf(v) || v >= QWIDGETSIZE_MAX ? fallback : v;
    };
    const double side = std::min(bounded(available.width(), screen.width()),
                                 bounded(available.height(), screen.height()));
    if (!std::isfinite(side) || side <= 0.0)
        return 0.0;
    // Side 400 gives 124, which the clamp keeps. Side 800 gives 160. Side 250 gives 77.5, raised
    // to 96. Side 60 gives 18.6, raised to 60.
    const double scaled = side * (side >= 600.0 ? 0.2 : 0.31);
    return std::clamp(scaled, std::min(96.0, side), std::min(216.0, side));
}

void paintGestureCue(QPainter& painter, QSizeF size, TactileGestureCueMode mode,
                     const QColor& color, std::optional<double> phase) {
    const double a = std::min(size.width(), size.height());
    // The negated test also rejects NaN.
    if (!(a > 0.0))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate((size.width() - a) / 2.0, (size.height() - a) / 2.0);
    painter.scale(a / 160.0, a / 160.0);
    // An out-of-range phase is clamped, and no phase means the still frame.
    const double p = phase ? std::clamp(*phase, 0.0, 1.0) : kGestureCueStillPhase;
    const Paints paints{color, gestureCueLoopOpacity(p)};
    switch (mode) {
        case TactileGestureCueMode::shake:
            shake(painter, paints, p);
            break;
        case TactileGestureCueMode::circularSpin:
            circularSpin(painter, paints, p);
            break;
        case TactileGestureCueMode::upwardFlick:
            upwardFlick(painter, paints, p);
            break;
    }
    painter.restore();
}

}  // namespace vaylo
