// Quaternion of the physics engine, stored as single-precision (x, y, z, w) with w the scalar
// part. Arithmetic is done in double precision and rounded once per stored component.
#pragma once

#include "app/physics/math/vec3.h"

namespace vaylo::physics {

struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    Quat() = default;
    Quat(double ax, double ay, double az, double aw)
        : x(static_cast<float>(ax)),
          y(static_cast<float>(ay)),
          z(static_cast<float>(az)),
          w(static_cast<float>(aw)) {}

    void set(double ax, double ay, double az, double aw) {
        x = static_cast<float>(ax);
        y = static_cast<float>(ay);
        z = static_cast<float>(az);
        w = static_cast<float>(aw);
    }
    // Rotation of angle radians about a unit axis.
    static Quat axisAngle(const Vec3& axis, double angle);

    double length() const;
    // Scales to unit length; a zero quaternion is left unchanged.
    void normalize();
    bool isFinite() const;

    // Hamilton product this * q into t; every input is read before the first write.
    Quat& multiply2(const Quat& q, Quat& t) const {
        const double ax = x, ay = y, az = z, aw = w;
        const double bx = q.x, by = q.y, bz = q.z, bw = q.w;
        t.set(ax * bw + aw * bx + ay * bz - az * by, ay * bw + aw * by + az * bx - ax * bz,
              az * bw + aw * bz + ax * by - ay * bx, aw * bw - ax * bx - ay * by - az * bz);
        return t;
    }
    // v rotated by this (not normalised first) into t; v may be t.
    Vec3& vmult(const Vec3& v, Vec3& t) const {
        const double px = v.x, py = v.y, pz = v.z;
        const double qx = x, qy = y, qz = z, qw = w;
        const double ix = qw * px + qy * pz - qz * py;
        const double iy = qw * py + qz * px - qx * pz;
        const double iz = qw * pz + qx * py - qy * px;
        const double iw = -qx * px - qy * py - qz * pz;
        t.set(ix * qw - iw * qx - iy * qz + iz * qy, iy * qw - iw * qy - iz * qx + ix * qz,
              iz * qw - iw * qz - ix * qy + iy * qx);
        return t;
    }
    Vec3 vmult(const Vec3& v) const {
        Vec3 t;
        vmult(v, t);
        return t;
    }
    Quat& slerp(const Quat& q, double f, Quat& t) const;
    // Adds one step's orientation change for angular velocity w (times factor) into t; t may
    // be this.
    Quat& integrate(const Vec3& w, const Vec3& factor, Quat& t, double dt) const;

    bool operator==(const Quat& q) const = default;
};

}  // namespace vaylo::physics
