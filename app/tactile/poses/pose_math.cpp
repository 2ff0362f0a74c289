/*
 * Implements the double-precision vector and rotation arithmetic: normalisation that falls back to
 * the zero vector or the identity on degenerate input, the Hamilton product, vector rotation, and
 * rotations built from an axis and angle or from two unit vectors. The free functions measure and
 * blend rotations, treating q and -q as the same turn so that results follow the shorter arc.
 */
#include "app/tactile/poses/pose_math.h"

#include <algorithm>
#include <cmath>

namespace vaylo::poses {

double Vec3d::length() const {
    return std::sqrt(dot(*this));
}

Vec3d Vec3d::normalized() const {
    const double len = length();
    // The negated comparison also catches NaN, since NaN > 0 is false, so zero, NaN and infinite
    // lengths all give the default zero vector.
    if (!(len > 0.0) || !std::isfinite(len))
        return {};
    return {x / len, y / len, z / len};
}

bool Vec3d::isFinite() const {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

// Hamilton product with the scalar part last; the fourth component is w*b.w minus the dot product
// of the vector parts.
Quatd Quatd::operator*(const Quatd& b) const {
    return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y + y * b.w + z * b.x - x * b.z,
            w * b.z + z * b.w + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z};
}

Quatd Quatd::normalized() const {
    const double len = std::sqrt(dot(*this));
    // The default Quatd is the identity (w = 1), so a zero or non-finite quaternion becomes no
    // rotation at all.
    if (!(len > 0.0) || !std::isfinite(len))
        return {};
    return {x / len, y / len, z / len, w / len};
}

Vec3d Quatd::rotate(const Vec3d& v) const {
    // v + 2w (u x v) + 2 u x (u x v), u the vector part.
    const Vec3d u{x, y, z};
    const Vec3d t = u.cross(v) * 2.0;
    // u.cross(t) already equals 2 u x (u x v), because t carries the factor 2.
    return v + t * w + u.cross(t);
}

bool Quatd::isFinite() const {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w);
}

Quatd Quatd::axisAngle(const Vec3d& unitAxis, double angle) {
    // The half angle is used because a unit quaternion turns a vector by twice its own angle;
    // unitAxis is not normalised here.
    const double s = std::sin(angle / 2.0);
    return {unitAxis.x * s, unitAxis.y * s, unitAxis.z * s, std::cos(angle / 2.0)};
}

Quatd Quatd::between(const Vec3d& from, const Vec3d& to) {
    // Clamping keeps rounding from pushing the cosine of two unit vectors past ±1.
    const double c = std::clamp(from.dot(to), -1.0, 1.0);
    if (c < -1.0 + 1e-12) {
        // Opposite: a half turn about any axis across from.
        Vec3d axis = from.cross({1, 0, 0});
        // When from lies along the x axis its cross with x vanishes, so the z axis is used
        // instead.
        if (axis.dot(axis) < 1e-12)
            axis = from.cross({0, 0, 1});
        return axisAngle(axis.normalized(), 3.14159265358979323846);
    }
    const Vec3d axis = from.cross(to);
    // (from x to, 1 + cos θ) normalises to (axis sin(θ/2), cos(θ/2)). For example, from x to y
    // gives c = 0 and axis (0,0,1), which yields (0,0,1,1)/√2, a 90° turn about z.
    return Quatd{axis.x, axis.y, axis.z, 1.0 + c}.normalized();
}

double angleBetween(const Quatd& a, const Quatd& b) {
    // The abs folds q and -q together, and the clamp keeps acos in range. Equal rotations give 0,
    // and a half turn gives pi.
    const double d = std::clamp(std::abs(a.normalized().dot(b.normalized())), 0.0, 1.0);
    return 2.0 * std::acos(d);
}

Quatd nlerp(const Quatd& a, Quatd b, double t) {
    // Negating b picks its sign nearer a, so the blend takes the shorter arc. At t = 0 the result
    // is a normalised, and at t = 1 it is ±b.
    if (a.dot(b) < 0.0)
        b = {-b.x, -b.y, -b.z, -b.w};
    return Quatd{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                 a.w + (b.w - a.w) * t}
        .normalized();
}

Vec3d lerp(const Vec3d& a, const Vec3d& b, double t) {
    return a + (b - a) * t;
}

}  // namespace vaylo::poses
