/*
 * Out-of-line Vec3 operations: a finiteness test, a tolerance comparison, interpolation, a
 * perpendicular pair of directions and text output.
 */
#include "app/physics/math/vec3.h"

#include <cmath>
#include <cstdio>

namespace vaylo::physics {

bool Vec3::isFinite() const {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

Vec3& Vec3::lerp(const Vec3& v, Vec3& t, double f) const {
    // The components are copied first, so t may be this vector itself.
    const double ax = x, ay = y, az = z;
    t.set(ax + (v.x - ax) * f, ay + (v.y - ay) * f, az + (v.z - az) * f);
    return t;
}

bool Vec3::almostEquals(const Vec3& v) const {
    // A NaN difference fails every comparison and so counts as no difference.
    constexpr double precision = 1e-6;
    return !(std::abs(double(x) - v.x) > precision || std::abs(double(y) - v.y) > precision ||
             std::abs(double(z) - v.z) > precision);
}

void Vec3::tangents(Vec3& t1, Vec3& t2) const {
    const double n = length();
    if (n > 0.0) {
        Vec3 u;
        const double inv = 1.0 / n;
        u.set(x * inv, y * inv, z * inv);
        // An axis far from u keeps the cross product away from zero. For example, u = (1,0,0)
        // takes (0,1,0), which gives t1 = (0,0,1) and t2 = (0,−1,0).
        const Vec3 aux = std::abs(u.x) >= 0.9 ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
        u.cross2(aux, t1);
        u.cross2(t1, t2);
    } else {
        // A zero vector has no direction, so the world x and y axes are returned.
        t1.set(1, 0, 0);
        t2.set(0, 1, 0);
    }
}

std::string Vec3::toString() const {
    char buf[96];
    // Nine significant digits print any float so that it reads back as the same value.
    std::snprintf(buf, sizeof buf, "%.9g,%.9g,%.9g", double(x), double(y), double(z));
    return buf;
}

}  // namespace vaylo::physics
