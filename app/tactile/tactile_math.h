// Plain vector and quaternion values of the tactile layer (die faces, poses in trajectories).
// Like the physics engine's, they store floats and compute in doubles, rounding once on store, so
// a pose copied from a body is exact and face tests agree with the engine's rotations.
#pragma once

namespace vaylo {

struct TactileVec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    TactileVec3() = default;
    TactileVec3(double ax, double ay, double az)
        : x(static_cast<float>(ax)), y(static_cast<float>(ay)), z(static_cast<float>(az)) {}

    bool isFinite() const;
    bool operator==(const TactileVec3&) const = default;
};

struct TactileQuat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    TactileQuat() = default;
    TactileQuat(double ax, double ay, double az, double aw)
        : x(static_cast<float>(ax)),
          y(static_cast<float>(ay)),
          z(static_cast<float>(az)),
          w(static_cast<float>(aw)) {}

    bool isFinite() const;
    bool operator==(const TactileQuat&) const = default;
};

// q v q*.
TactileVec3 rotate(const TactileQuat& q, const TactileVec3& v);
// a * b: b applied first, then a.
TactileQuat multiply(const TactileQuat& a, const TactileQuat& b);
// Rotation by angle radians about axis (expected unit length).
TactileQuat axisAngle(const TactileVec3& axis, double angle);

}  // namespace vaylo
