// Three-component vector of the physics engine. Components are stored in single precision;
// every operation reads them as floats, computes in double precision and rounds each result
// component once when it stores it. Operations write into a caller-supplied target.
#pragma once

#include <cmath>
#include <string>

namespace vaylo::physics {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vec3() = default;
    Vec3(double ax, double ay, double az)
        : x(static_cast<float>(ax)), y(static_cast<float>(ay)), z(static_cast<float>(az)) {}

    void set(double ax, double ay, double az) {
        x = static_cast<float>(ax);
        y = static_cast<float>(ay);
        z = static_cast<float>(az);
    }
    void setZero() { x = y = z = 0.0f; }

    double dot(const Vec3& v) const {
        return double(x) * double(v.x) + double(y) * double(v.y) + double(z) * double(v.z);
    }
    double lengthSquared() const { return dot(*this); }
    double length() const { return std::sqrt(lengthSquared()); }
    // Scales to unit length unless the length is 0; returns the length before scaling.
    double normalize() {
        const double l = length();
        if (l == 0.0) {
            return 0.0;
        }
        const double d = 1.0 / l;
        set(x * d, y * d, z * d);
        return l;
    }
    void negate() { x = -x, y = -y, z = -z; }
    bool isFinite() const;

    Vec3& add2(const Vec3& v, Vec3& t) const {
        t.set(double(x) + v.x, double(y) + v.y, double(z) + v.z);
        return t;
    }
    Vec3& sub2(const Vec3& v, Vec3& t) const {
        t.set(double(x) - v.x, double(y) - v.y, double(z) - v.z);
        return t;
    }
    Vec3& scale2(Vec3& t, double s) const {
        t.set(x * s, y * s, z * s);
        return t;
    }
    Vec3& addScaledVector(const Vec3& v, Vec3& t, double s) const {
        t.set(x + v.x * s, y + v.y * s, z + v.z * s);
        return t;
    }
    // Reads every input before writing, so any aliasing of target and operands is safe.
    Vec3& cross2(const Vec3& v, Vec3& t) const {
        const double ax = x, ay = y, az = z, bx = v.x, by = v.y, bz = v.z;
        t.set(ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx);
        return t;
    }
    Vec3& lerp(const Vec3& v, Vec3& t, double f) const;
    double distanceSquared(const Vec3& v) const {
        const double dx = double(v.x) - x, dy = double(v.y) - y, dz = double(v.z) - z;
        return dx * dx + dy * dy + dz * dz;
    }
    double distanceTo(const Vec3& v) const { return std::sqrt(distanceSquared(v)); }
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }
    bool almostEquals(const Vec3& v) const;
    void tangents(Vec3& t1, Vec3& t2) const;

    // Exact component-wise equality (bit patterns of zero signs aside).
    bool operator==(const Vec3& v) const = default;

    std::string toString() const;
};

}  // namespace vaylo::physics
