// Double-precision vectors and rotations for the pose pipelines. Poses are stored in the physics
// engine's float types (what the views draw); everything between is worked out here in doubles
// and rounded once when a pose is stored.
#pragma once

#include "app/physics/math/quat.h"
#include "app/physics/math/vec3.h"

namespace vaylo::poses {

struct Vec3d {
    double x = 0.0, y = 0.0, z = 0.0;

    Vec3d operator+(const Vec3d& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3d operator-(const Vec3d& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3d operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(const Vec3d& o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3d cross(const Vec3d& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    double length() const;
    // Unit length; the zero vector stays zero.
    Vec3d normalized() const;
    bool isFinite() const;
};

// Unit quaternion; a * b applies b first.
struct Quatd {
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;

    Quatd operator*(const Quatd& b) const;
    Quatd conjugate() const { return {-x, -y, -z, w}; }
    double dot(const Quatd& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    // Unit length; anything that cannot be normalised becomes the identity.
    Quatd normalized() const;
    Vec3d rotate(const Vec3d& v) const;
    bool isFinite() const;

    static Quatd axisAngle(const Vec3d& unitAxis, double angle);
    // The smallest turn that carries unit vector from onto unit vector to.
    static Quatd between(const Vec3d& from, const Vec3d& to);
};

// Angle in radians of the turn from a to b (0..pi; q and -q are the same turn).
double angleBetween(const Quatd& a, const Quatd& b);
// Normalised linear blend along the shorter arc.
Quatd nlerp(const Quatd& a, Quatd b, double t);
Vec3d lerp(const Vec3d& a, const Vec3d& b, double t);

inline Vec3d toD(const physics::Vec3& v) {
    return {v.x, v.y, v.z};
}
inline Quatd toD(const physics::Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline physics::Vec3 toF(const Vec3d& v) {
    return {v.x, v.y, v.z};
}
inline physics::Quat toF(const Quatd& q) {
    return {q.x, q.y, q.z, q.w};
}

}  // namespace vaylo::poses
