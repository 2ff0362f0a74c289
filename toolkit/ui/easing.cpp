/*
 * Maps animation progress to eased progress. transformCurve picks a fixed cubic Bézier for each
 * named curve, or uses the elastic formula. CubicBezierCurve::transform first finds the Bézier
 * parameter s where x(s) = t, by Newton steps with a bisection fallback, then evaluates y at that
 * s. Both helpers below take the two inner control coordinates of one axis.
 */
#include "toolkit/ui/easing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vaylo {
namespace {

double bezierCoordinate(double a, double b, double s) {
    // Endpoints are 0 and 1: B(s) = 3(1-s)^2 s a + 3(1-s) s^2 b + s^3.
    const double u = 1.0 - s;
    return 3.0 * u * u * s * a + 3.0 * u * s * s * b + s * s * s;
}

// Derivative of bezierCoordinate with respect to s, used as the slope of each Newton step.
double bezierSlope(double a, double b, double s) {
    const double u = 1.0 - s;
    return 3.0 * u * u * a + 6.0 * u * s * (b - a) + 3.0 * s * s * (1.0 - b);
}

}  // namespace

double CubicBezierCurve::transform(double t) const {
    t = std::clamp(t, 0.0, 1.0);
    // Endpoints are returned exactly, so the search never runs for them and a finished animation
    // ends on its value.
    if (t == 0.0 || t == 1.0)
        return t;

    // Newton's method converges in a few steps almost everywhere; bisection catches the flat
    // spots where the slope vanishes.
    constexpr double kTolerance = 1e-9;
    double s = t;
    for (int i = 0; i < 8; ++i) {
        const double error = bezierCoordinate(x1, x2, s) - t;
        if (std::abs(error) < kTolerance)
            return bezierCoordinate(y1, y2, s);
        const double slope = bezierSlope(x1, x2, s);
        if (std::abs(slope) < 1e-6)
            break;
        s -= error / slope;
        // A step that leaves [0, 1] is given up, and bisection starts again from s = t over the
        // whole range.
        if (s < 0.0 || s > 1.0)
            break;
    }
    double lo = 0.0;
    double hi = 1.0;
    s = t;
    for (int i = 0; i < 100; ++i) {
        const double x = bezierCoordinate(x1, x2, s);
        if (std::abs(x - t) < kTolerance)
            break;
        (x < t ? lo : hi) = s;
        s = 0.5 * (lo + hi);
    }
    // If 100 halvings never reach the tolerance, the last s is used as it stands.
    return bezierCoordinate(y1, y2, s);
}

double elasticOut(double t) {
    t = std::clamp(t, 0.0, 1.0);
    // At t = 1 the formula gives 1 + 2^-10 · sin(4.5π) = 1 + 1/1024; this check returns exactly 1
    // instead.
    if (t == 0.0 || t == 1.0)
        return t;
    constexpr double kPeriod = 0.4;
    return std::pow(2.0, -10.0 * t) *
               std::sin((t - kPeriod / 4.0) * 2.0 * std::numbers::pi / kPeriod) +
           1.0;
}

double transformCurve(Curve curve, double t) {
    static constexpr CubicBezierCurve kEaseIn{0.42, 0.0, 1.0, 1.0};
    static constexpr CubicBezierCurve kEaseOut{0.0, 0.0, 0.58, 1.0};
    static constexpr CubicBezierCurve kEaseInOut{0.42, 0.0, 0.58, 1.0};
    static constexpr CubicBezierCurve kEaseOutCubic{0.215, 0.61, 0.355, 1.0};
    static constexpr CubicBezierCurve kEaseInOutCubic{0.645, 0.045, 0.355, 1.0};
    static constexpr CubicBezierCurve kEaseOutQuart{0.165, 0.84, 0.44, 1.0};
    static constexpr CubicBezierCurve kEaseOutBack{0.175, 0.885, 0.32, 1.275};

    switch (curve) {
        case Curve::linear:
            return std::clamp(t, 0.0, 1.0);
        case Curve::easeIn:
            return kEaseIn.transform(t);
        case Curve::easeOut:
            return kEaseOut.transform(t);
        case Curve::easeInOut:
            return kEaseInOut.transform(t);
        case Curve::easeOutCubic:
            return kEaseOutCubic.transform(t);
        case Curve::easeInOutCubic:
            return kEaseInOutCubic.transform(t);
        case Curve::easeOutQuart:
            return kEaseOutQuart.transform(t);
        case Curve::easeOutBack:
            return kEaseOutBack.transform(t);
        case Curve::elasticOut:
            return elasticOut(t);
    }
    // Reached only for a value outside the listed enumerators, which is returned unclamped.
    return t;
}

}  // namespace vaylo
