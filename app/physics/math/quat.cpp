/*
 * Quaternion helpers that compute in double from the float fields and round once when storing.
 */
#include "app/physics/math/quat.h"

#include <cmath>

namespace vaylo::physics {

Quat Quat::axisAngle(const Vec3& axis, double angle) {
    const double s = std::sin(angle * 0.5);
    // The axis is used as given: axis (0, 0, 1) with angle π gives (0, 0, 1, 0).
    return Quat(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5));
}

double Quat::length() const {
    return std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w);
}

void Quat::normalize() {
    const double l = length();
    // A zero quaternion is left as it is rather than divided by zero.
    if (l == 0.0) {
        return;
    }
    const double d = 1.0 / l;
    set(x * d, y * d, z * d, w * d);
}

bool Quat::isFinite() const {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w);
}

Quat& Quat::slerp(const Quat& q, double f, Quat& t) const {
    const double ax = x, ay = y, az = z, aw = w;
    double bx = q.x, by = q.y, bz = q.z, bw = q.w;
    double cosom = ax * bx + ay * by + az * bz + aw * bw;
    // Flipping q when the dot product is negative takes the shorter arc, as q and −q are the same
    // rotation.
    if (cosom < 0.0) {
        cosom = -cosom;
        bx = -bx, by = -by, bz = -bz, bw = -bw;
    }
    double s0, s1;
    if (1.0 - cosom > 1e-6) {
        const double omega = std::acos(cosom);
        const double sinom = std::sin(omega);
        s0 = std::sin((1.0 - f) * omega) / sinom;
        s1 = std::sin(f * omega) / sinom;
    } else {
        // When the two are nearly equal, sin(omega) is close to zero, so a linear blend is used;
        // the result is not renormalised.
        s0 = 1.0 - f;
        s1 = f;
    }
    t.set(s0 * ax + s1 * bx, s0 * ay + s1 * by, s0 * az + s1 * bz, s0 * aw + s1 * bw);
    return t;
}

Quat& Quat::integrate(const Vec3& w, const Vec3& factor, Quat& t, double dt) const {
    const double ax = double(w.x) * factor.x, ay = double(w.y) * factor.y,
                 az = double(w.z) * factor.z;
    const double bx = x, by = y, bz = z, bw = this->w;
    const double h = dt * 0.5;
    // Adds dt/2 times the product (w·factor, 0) · this onto t's current components; this is copied
    // first, so t may be this.
    t.set(t.x + h * (ax * bw + ay * bz - az * by), t.y + h * (ay * bw + az * bx - ax * bz),
          t.z + h * (az * bw + ax * by - ay * bx), t.w + h * (-ax * bx - ay * by - az * bz));
    return t;
}

}  // namespace vaylo::physics
