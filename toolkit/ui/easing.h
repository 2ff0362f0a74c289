// The named easing curves of the app. A curve maps animation progress t in [0, 1] to the eased
// progress; every curve maps 0 to 0 and 1 to 1 (ease-out-back and elastic-out overshoot between).
//
// The named curves are cubic Bézier timing curves from (0, 0) to (1, 1): the eased value at t is
// y(s) where s is the Bézier parameter with x(s) = t.
#pragma once

namespace vaylo {

// A cubic Bézier timing curve with inner control points (x1, y1) and (x2, y2); x1 and x2 must
// lie in [0, 1] so that x(s) is monotonic.
struct CubicBezierCurve {
    double x1, y1, x2, y2;

    double transform(double t) const;
};

enum class Curve {
    linear,
    easeIn,
    easeOut,
    easeInOut,
    easeOutCubic,
    easeInOutCubic,
    easeOutQuart,
    easeOutBack,
    elasticOut,
};

// Eases t (clamped to [0, 1]) with the named curve.
double transformCurve(Curve curve, double t);

// 2^(-10 t) * sin((t - 0.1) * 2 pi / 0.4) + 1, pinned to exactly 1 at t = 1 so that a finished
// animation rests on its end value.
double elasticOut(double t);

}  // namespace vaylo
