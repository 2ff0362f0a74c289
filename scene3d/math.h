// Small value types for the scene graph: vectors, quaternions, 4x4 matrices, Euler angles and
// linear colours. Scene maths runs in double precision; the renderer narrows to float on upload.
// Conventions: right-handed, y up, cameras look down -z, matrices are column-major and act on
// column vectors (p' = M * p), Euler angles are applied in XYZ order.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace vaylo::scene3d {

inline constexpr double kPi = 3.14159265358979323846;

inline double degToRad(double d) {
    return d * kPi / 180.0;
}
inline double clampd(double v, double lo, double hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

struct Vec2 {
    double x = 0, y = 0;
};

struct Vec3 {
    double x = 0, y = 0, z = 0;

    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3& operator+=(const Vec3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vec3& operator-=(const Vec3& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    bool operator==(const Vec3&) const = default;

    double dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3 cross(const Vec3& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    double lengthSq() const { return dot(*this); }
    double length() const { return std::sqrt(lengthSq()); }
    Vec3 normalized() const {
        const double l = length();
        return l > 0 ? *this * (1.0 / l) : Vec3{};
    }
    static Vec3 lerp(const Vec3& a, const Vec3& b, double t) { return a + (b - a) * t; }
};

struct Quat {
    double x = 0, y = 0, z = 0, w = 1;

    static Quat fromAxisAngle(const Vec3& axis, double angle);
    static Quat slerp(const Quat& a, const Quat& b, double t);

    Quat operator*(const Quat& b) const;  // this then b in local terms: (a*b) v = a (b v)
    bool operator==(const Quat&) const = default;
    Quat conjugate() const { return {-x, -y, -z, w}; }
    Quat normalized() const;
    double dot(const Quat& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    Vec3 rotate(const Vec3& v) const;
};

// Euler angles in radians, applied as X then Y then Z (R = Rx * Ry * Rz).
struct Euler {
    double x = 0, y = 0, z = 0;
    Quat toQuat() const;
    static Euler fromQuat(const Quat& q);
};

struct Mat4 {
    std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    double& at(int row, int col) { return m[col * 4 + row]; }
    double at(int row, int col) const { return m[col * 4 + row]; }

    static Mat4 identity() { return {}; }
    static Mat4 compose(const Vec3& position, const Quat& rotation, const Vec3& scale);
    static Mat4 translation(const Vec3& t);
    static Mat4 fromQuat(const Quat& q) { return compose({}, q, {1, 1, 1}); }
    // Rotation whose -z axis points from eye towards target (the camera convention).
    static Mat4 lookAtRotation(const Vec3& eye, const Vec3& target, const Vec3& up);
    // OpenGL clip conventions: NDC z in [-1, 1].
    static Mat4 perspective(double fovYRadians, double aspect, double near, double far);
    static Mat4 orthographic(double left, double right, double top, double bottom, double near,
                             double far);

    Mat4 operator*(const Mat4& b) const;
    bool operator==(const Mat4&) const = default;
    Mat4 inverse() const;  // zero matrix when singular
    // Point with perspective divide.
    Vec3 transformPoint(const Vec3& p) const;
    Vec3 translationPart() const { return {m[12], m[13], m[14]}; }
    void decompose(Vec3& position, Quat& rotation, Vec3& scale) const;
    double maxScaleOnAxis() const;
    std::array<float, 16> toFloat() const;
};

// Linear RGB (components may exceed 1 for emitters). Hex values are sRGB and are converted.
struct Color {
    double r = 1, g = 1, b = 1;

    static Color fromHex(std::uint32_t rgb);
    static Color linear(double r, double g, double b) { return {r, g, b}; }
    static double srgbToLinear(double c);
    static double linearToSrgb(double c);
    Color operator*(double s) const { return {r * s, g * s, b * s}; }
    bool operator==(const Color&) const = default;
};

}  // namespace vaylo::scene3d
