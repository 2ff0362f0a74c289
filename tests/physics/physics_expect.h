// Small helpers the engine's tests share.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/physics/math/vec3.h"
#include "app/physics/objects/body.h"
#include "app/physics/rigid_body_shapes/box.h"

namespace vaylo::physics::testing {

inline void expectVec(const Vec3& v, double x, double y, double z, double tolerance = 1e-6) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// A box body of the given half extents centred at `at`.
inline std::shared_ptr<Body> box(Vec3 at, Vec3 half, double mass) {
    return std::make_shared<Body>(at, std::make_shared<Box>(half), BodyOptions{.mass = mass});
}

}  // namespace vaylo::physics::testing
