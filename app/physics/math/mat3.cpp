/*
 * Operates on the row-major float matrix, working each product out in double and rounding as every
 * element is stored.
 */
#include "app/physics/math/mat3.h"

#include <utility>

namespace vaylo::physics {

void Mat3::setIdentity() {
    elements = {1, 0, 0, 0, 1, 0, 0, 0, 1};
}

void Mat3::transpose() {
    // Swapping the three pairs mirrored across the diagonal transposes in place.
    std::swap(elements[1], elements[3]);
    std::swap(elements[2], elements[6]);
    std::swap(elements[5], elements[7]);
}

Mat3& Mat3::multiply2(const Mat3& m, Mat3& t) const {
    // Copying both inputs first lets t be this or m.
    std::array<double, 9> a{}, b{};
    for (int i = 0; i < 9; ++i) {
        a[i] = elements[i];
        b[i] = m.elements[i];
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            t.elements[3 * r + c] = static_cast<float>(a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] +
                                                       a[3 * r + 2] * b[6 + c]);
        }
    }
    return t;
}

Mat3& Mat3::vscale(const Vec3& v, Mat3& t) const {
    const double s[3] = {v.x, v.y, v.z};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Scales column c by the c-th component of v: the identity with v = (2, 3, 4) gives
            // diag(2, 3, 4).
            t.elements[3 * r + c] = static_cast<float>(elements[3 * r + c] * s[c]);
        }
    }
    return t;
}

Mat3& Mat3::setRotationFromQuaternion(const Quat& q) {
    // Reads q as a unit quaternion. For 90° about z, q = (0, 0, 0.7071, 0.7071) gives rows (0, −1,
    // 0), (1, 0, 0) and (0, 0, 1).
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    const double x2 = x + x, y2 = y + y, z2 = z + z;
    const double xx = x * x2, xy = x * y2, xz = x * z2;
    const double yy = y * y2, yz = y * z2, zz = z * z2;
    const double wx = w * x2, wy = w * y2, wz = w * z2;
    elements = {static_cast<float>(1 - (yy + zz)), static_cast<float>(xy - wz),
                static_cast<float>(xz + wy),       static_cast<float>(xy + wz),
                static_cast<float>(1 - (xx + zz)), static_cast<float>(yz - wx),
                static_cast<float>(xz - wy),       static_cast<float>(yz + wx),
                static_cast<float>(1 - (xx + yy))};
    return *this;
}

}  // namespace vaylo::physics
