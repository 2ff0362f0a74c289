#include "app/tactile/tactile_math.h"

#include <cmath>

namespace vaylo {

bool TactileVec3::isFinite() const {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

bool TactileQuat::isFinite() const {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w);
}

TactileVec3 rotate(const TactileQuat& q, const TactileVec3& v) {
    const double px = v.x, py = v.y, pz = v.z;
    const double qx = q.x, qy = q.y, qz = q.z, qw = q.w;
    const double ix = qw * px + qy * pz - qz * py;
    const double iy = qw * py + qz * px - qx * pz;
    const double iz = qw * pz + qx * py - qy * px;
    const double iw = -qx * px - qy * py - qz * pz;
    return {ix * qw - iw * qx - iy * qz + iz * qy, iy * qw - iw * qy - iz * qx + ix * qz,
            iz * qw - iw * qz - ix * qy + iy * qx};
}

TactileQuat multiply(const TactileQuat& a, const TactileQuat& b) {
    const double ax = a.x, ay = a.y, az = a.z, aw = a.w;
    const double bx = b.x, by = b.y, bz = b.z, bw = b.w;
    return {ax * bw + aw * bx + ay * bz - az * by, ay * bw + aw * by + az * bx - ax * bz,
            az * bw + aw * bz + ax * by - ay * bx, aw * bw - ax * bx - ay * by - az * bz};
}

TactileQuat axisAngle(const TactileVec3& axis, double angle) {
    const double s = std::sin(angle * 0.5);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5)};
}

}  // namespace vaylo
