/*
 * Tests ray casts against a box of half extents 1, spanning −1 to 1 on each axis, in closest, any
 * and all modes. It checks segment ends, rays parallel to a face, and rays starting past the box.
 * It also covers plane hits, the edge rule of the point-in-triangle test, and AABB union and
 * containment, including NaN corners.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/physics/collision/aabb.h"
#include "app/physics/collision/ray.h"
#include "app/physics/rigid_body_shapes/box.h"

namespace vaylo::physics {
namespace {

// castAlongZ sets the mode and refreshes the direction before dispatching through the ray's
// per-shape table, the order each direct call below also keeps.
struct UnitBoxRay : ::testing::Test {
    Ray castAlongZ(Vec3 from, Vec3 to, RayMode mode) {
        Ray ray(from, to);
        ray.mode = mode;
        ray._updateDirection();
        (ray.*ray[ShapeType::box])(box, Quat(), Vec3(), nullptr, &box, nullptr);
        return ray;
    }
    Box box{Vec3(1, 1, 1)};
};

TEST_F(UnitBoxRay, Modes) {
    // From z = 5, the near face at z = 1 lies 4 units away.
    const Ray closest = castAlongZ(Vec3(0.2, 0.3, 5), Vec3(0.2, 0.3, -5), RayMode::closest);
    ASSERT_TRUE(closest.result.hitFound);
    EXPECT_NEAR(closest.result.hitDistance, 4.0, 1e-6);
    EXPECT_NEAR(closest.result.hitPoint.z, 1.0, 1e-6);
    EXPECT_EQ(closest.result.hitNormal, Vec3(0, 0, 1));

    // "any" stops at the first face examined that is hit: face 0, the far side.
    const Ray any = castAlongZ(Vec3(0.2, 0.3, 5), Vec3(0.2, 0.3, -5), RayMode::any);
    // Distance 6 reaches z = −1, the far face.
    EXPECT_TRUE(any.result.stopRequested);
    EXPECT_NEAR(any.result.hitDistance, 6.0, 1e-6);

    // The centre of a face lies on the diagonal shared by its two fan triangles.
    Ray all(Vec3(0, 0, 5), Vec3(0, 0, -5));
    all.mode = RayMode::all;
    all._updateDirection();
    int hits = 0;
    all.callback = [&](RaycastResult&) { ++hits; };
    all._intersectBox(box, Quat(), Vec3(), nullptr, &box);
    // Each box face is two triangles, and the ray through both face centres lies on both
    // diagonals: 2 faces × 2 triangles.
    EXPECT_EQ(hits, 4);
}

TEST_F(UnitBoxRay, SegmentEndsAndParallelRays) {
    // A segment ending exactly on the face at z = 1 counts as a hit; one ending at 1.5 falls
    // short.
    EXPECT_TRUE(castAlongZ(Vec3(0.2, 0.3, 5), Vec3(0.2, 0.3, 1), RayMode::closest).result.hitFound);
    EXPECT_FALSE(
        castAlongZ(Vec3(0.2, 0.3, 5), Vec3(0.2, 0.3, 1.5), RayMode::closest).result.hitFound);
    // Starting past the box and pointing away: every face plane is behind.
    EXPECT_FALSE(castAlongZ(Vec3(0, 0, 3), Vec3(0, 0, 9), RayMode::closest).result.hitFound);
    // Lying in the plane of face 1 (z = 1): that face is skipped, the side faces are hit.
    const Ray grazing = castAlongZ(Vec3(-5, 0, 1), Vec3(5, 0, 1), RayMode::closest);
    ASSERT_TRUE(grazing.result.hitFound);
    // Entering from x = −5, the first side face hit is x = −1, facing −x.
    EXPECT_EQ(grazing.result.hitNormal, Vec3(-1, 0, 0));
}

TEST(RayTest, PlaneAndTriangle) {
    Box unused(Vec3(1, 1, 1));
    Ray ray(Vec3(1, 2, 3), Vec3(1, 2, -1));
    ray.mode = RayMode::closest;
    ray._updateDirection();
    // Plane at z = 1: from z = 3 the hit is 2 units along the ray.
    ray._intersectPlane(unused, Quat(), Vec3(0, 0, 1), nullptr, nullptr);
    ASSERT_TRUE(ray.result.hitFound);
    EXPECT_NEAR(ray.result.hitPoint.z, 1.0, 1e-6);
    EXPECT_NEAR(ray.result.hitDistance, 2.0, 1e-6);

    // The ray lies in the plane z = 0, so it never crosses it.
    Ray parallel(Vec3(0, 0, 0), Vec3(5, 0, 0));
    parallel._updateDirection();
    parallel._intersectPlane(unused, Quat(), Vec3(), nullptr, nullptr);
    EXPECT_FALSE(parallel.result.hitFound);
    // Both ends are on the same side of the plane.
    Ray sameSide(Vec3(0, 0, 1), Vec3(0, 0, 2));
    sameSide._updateDirection();
    sameSide._intersectPlane(unused, Quat(), Vec3(), nullptr, nullptr);
    EXPECT_FALSE(sameSide.result.hitFound);
    // Spheres have no entry in the dispatch table.
    EXPECT_EQ(ray[ShapeType::sphere], nullptr);

    const Vec3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    EXPECT_TRUE(Ray::pointInTriangle(Vec3(0.5, 0, 0), a, b, c));     // edge a–b
    EXPECT_TRUE(Ray::pointInTriangle(Vec3(0, 0.5, 0), a, b, c));     // edge a–c
    EXPECT_FALSE(Ray::pointInTriangle(Vec3(0.5, 0.5, 0), a, b, c));  // edge b–c
    EXPECT_TRUE(Ray::pointInTriangle(Vec3(0.2, 0.2, 0), a, b, c));
}

TEST(AABBTest, ExtendAndContains) {
    AABB box;
    AABB other;
    other.lowerCorner.set(1, 1, 1);
    other.upperCorner.set(2, 2, 2);
    // The default box sits at the origin with zero size, so the union runs from (0, 0, 0) to (2,
    // 2, 2).
    box.extend(other);
    EXPECT_EQ(box.lowerCorner, Vec3(0, 0, 0));
    EXPECT_EQ(box.upperCorner, Vec3(2, 2, 2));
    // Containment includes equal boxes.
    EXPECT_TRUE(box.contains(box));
    EXPECT_TRUE(box.contains(other));
    EXPECT_FALSE(other.contains(box));
    other.upperCorner.x = std::numeric_limits<float>::quiet_NaN();
    // A NaN corner carries into the union and makes containment false, even of the box itself.
    box.extend(other);
    EXPECT_TRUE(std::isnan(box.upperCorner.x));
    EXPECT_FALSE(box.contains(box));
    // copy fills the temporary from other, and clone returns a separate AABB.
    const AABB copy = AABB().copy(other).clone();
    EXPECT_EQ(copy.lowerCorner, other.lowerCorner);
}

}  // namespace
}  // namespace vaylo::physics
