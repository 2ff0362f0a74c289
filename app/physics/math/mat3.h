// 3 by 3 matrix of the physics engine: nine single-precision components read row-major
// (element (r, c) is component 3r + c), double-precision arithmetic, rounded on store.
#pragma once

#include <array>

#include "app/physics/math/quat.h"
#include "app/physics/math/vec3.h"

namespace vaylo::physics {

struct Mat3 {
    std::array<float, 9> elements{};

    float at(int row, int column) const { return elements[3 * row + column]; }
    void setZero() { elements.fill(0.0f); }
    void setIdentity();
    void transpose();

    // this * m into t; all inputs are read before the first write.
    Mat3& multiply2(const Mat3& m, Mat3& t) const;
    // this * diag(v) into t.
    Mat3& vscale(const Vec3& v, Mat3& t) const;
    // this * v into t; v is read before the first write.
    Vec3& vmult(const Vec3& v, Vec3& t) const {
        const double x = v.x, y = v.y, z = v.z;
        const auto& e = elements;
        t.set(e[0] * x + e[1] * y + e[2] * z, e[3] * x + e[4] * y + e[5] * z,
              e[6] * x + e[7] * y + e[8] * z);
        return t;
    }
    Mat3& setRotationFromQuaternion(const Quat& q);

    bool operator==(const Mat3& m) const = default;
};

}  // namespace vaylo::physics
