#pragma once

#include "scene3d/math.h"

#include <gtest/gtest.h>

namespace vaylo::scene3d::testing {

// Each component of a within eps of b's.
inline void expectNear(const Vec3& a, const Vec3& b, double eps = 1e-9) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace vaylo::scene3d::testing
