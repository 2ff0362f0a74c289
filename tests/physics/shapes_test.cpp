/*
 * Builds single shapes and checks the data they derive. For boxes this covers hull normals, edge
 * directions, ids, inertia, plane constants, scaled side normals and world bounds. For the coin
 * cylinder it covers vertex, face and normal layout, a bounding radius that is set only once the
 * shape is attached to a Body, and the argument checks. Faces wound inward must warn through the
 * engine logger, and every dice hull must be closed, with one neighbour across each edge.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "toolkit/core/debug_log.h"

#include "app/physics/objects/body.h"
#include "app/physics/rigid_body_shapes/box.h"
#include "app/physics/rigid_body_shapes/cylinder.h"
#include "app/physics/utils/engine_logger.h"
#include "app/physics/world/world.h"
#include "tests/physics/dice_fixtures.h"
#include "tests/physics/physics_expect.h"

namespace vaylo::physics {
namespace {

using testing::expectVec;

TEST(BoxTest, RepresentationRadiusAndInertia) {
    Box box(Vec3(1, 2, 3));
    // The corner distance for half-extents (1, 2, 3) is √(1 + 4 + 9) = √14.
    EXPECT_NEAR(box.boundingSphereRadius, std::sqrt(14.0), 1e-6);
    const ConvexPolyhedron& hull = *box.convexPolyhedronRepresentation;
    const Vec3 normals[] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    ASSERT_EQ(hull.faceNormals.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        expectVec(hull.faceNormals[i], normals[i].x, normals[i].y, normals[i].z);
    }
    // Discovered in the order −x, +y, +x, −y, +z, −z.
    const Vec3 edges[] = {{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    ASSERT_EQ(hull.uniqueEdges.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        expectVec(hull.uniqueEdges[i], edges[i].x, edges[i].y, edges[i].z);
    }
    EXPECT_GT(hull.id, box.id);  // the representation takes the next shape id

    Vec3 inertia;
    // Half-extents of 1 mean full sides of 2, so mass 12 gives 12/12 · (2² + 2²) = 8 on each axis.
    Box::calculateInertia(Vec3(1, 1, 1), 12, inertia);
    expectVec(inertia, 8, 8, 8);

    Box unit(Vec3(1, 1, 1));
    // Face 1 is the +z face, one unit from the origin, so its constant is -1.
    EXPECT_DOUBLE_EQ(unit.convexPolyhedronRepresentation->getPlaneConstantOfFace(1), -1.0);

    std::array<Vec3, 6> sides;
    // Each side normal is scaled by its half-extent and rotated. A quarter turn about z takes x·1
    // to (0, 1, 0) and y·2 to (-2, 0, 0), and leaves z·3 unchanged.
    Box(Vec3(1, 2, 3)).getSideNormals(sides, Quat::axisAngle(Vec3(0, 0, 1), M_PI / 2));
    expectVec(sides[0], 0, 1, 0);
    expectVec(sides[1], -2, 0, 0);
    expectVec(sides[2], 0, 0, 3);

    Vec3 min, max;
    // A quarter turn about y swaps the x and z extents to (3, 2, 1). Around (1, 1, 1) that gives
    // bounds from (-2, -1, 0) to (4, 3, 2).
    box.calculateWorldAABB(Vec3(1, 1, 1), Quat::axisAngle(Vec3(0, 1, 0), M_PI / 2), min, max);
    expectVec(min, -2, -1, 0, 1e-5);
    expectVec(max, 4, 3, 2, 1e-5);
}

TEST(CylinderTest, CoinCylinderGeometry) {
    // 20 segments give a bottom and a top vertex each (40 in all), plus 20 side faces and 2 caps
    // (22 faces).
    Cylinder coin(0.47, 0.47, 0.168, 20);
    EXPECT_EQ(coin.vertices.size(), 40u);
    EXPECT_EQ(coin.faces.size(), 22u);
    EXPECT_EQ(coin.uniqueEdges.size(), 22u);
    expectVec(coin.vertices[0], 0, -0.084, 0.47);
    expectVec(coin.vertices[1], 0, 0.084, 0.47);
    const double nine = 9.0 * std::numbers::pi / 180.0;
    // Side face 0 is turned half of the 18° segment step, placing it between its two vertex
    // columns.
    expectVec(coin.faceNormals[0], -std::sin(nine), 0, std::cos(nine));
    expectVec(coin.faceNormals[20], 0, -1, 0);
    expectVec(coin.faceNormals[21], 0, 1, 0);
    // The radius stays 0 until the shape is attached to a Body. After that it is the corner
    // distance hypot(0.47, 0.084).
    EXPECT_EQ(coin.boundingSphereRadius, 0.0);
    EXPECT_EQ(coin.type, ShapeType::cylinder);

    auto shared = std::make_shared<Cylinder>(0.47, 0.47, 0.168, 20);
    Body body(Vec3(), shared, {.mass = 1});
    EXPECT_NEAR(shared->boundingSphereRadius, std::hypot(0.47, 0.084), 1e-6);
    EXPECT_EQ(shared->body, &body);

    EXPECT_THROW(
        {
            try {
                // The catch checks the message and then rethrows, so EXPECT_THROW still sees the
                // exception's type.
                Cylinder(-1, 1, 1, 8);
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), "The cylinder radiusTop cannot be negative.");
                throw;
            }
        },
        std::invalid_argument);
    EXPECT_THROW(Cylinder(1, -1, 1, 8), std::invalid_argument);
}

TEST(ConvexPolyhedronTest, ClockwiseFacesWarnThroughTheEngineLogger) {
    World world;  // installs this thread's engine logger
    ScopedDebugLogCapture capture;
    std::vector<Vec3> vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Outward (counter-clockwise) faces of the tetrahedron, then the same listed clockwise.
    std::vector<ConvexPolyhedron::Face> ccw = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    ConvexPolyhedron good(vertices, ccw);
    EXPECT_TRUE(capture.lines().empty());
    // Shifted so the origin is inside: the warning tests against the local origin.
    std::vector<Vec3> centred;
    for (const Vec3& v : vertices) {
        centred.emplace_back(v.x - 0.25, v.y - 0.25, v.z - 0.25);
    }
    ConvexPolyhedron ok(centred, ccw);
    EXPECT_TRUE(capture.lines().empty());
    std::vector<ConvexPolyhedron::Face> cw;
    for (auto f : ccw) {
        std::reverse(f.begin(), f.end());
        cw.push_back(f);
    }
    // The same four faces with reversed winding must log exactly four captured lines, while the
    // correctly wound hulls logged none.
    ConvexPolyhedron bad(centred, cw);
    ASSERT_EQ(capture.lines().size(), 4u);
    EXPECT_TRUE(capture.contains(".faceNormals[0] = Vector3("));
    EXPECT_TRUE(
        capture.contains(") looks like it points into the shape? The vertices follow. "
                         "Make sure they are ordered CCW around the normal, using the "
                         "right hand rule."));

    Vec3 avg;
    ok.getAveragePointLocal(avg);
    EXPECT_TRUE(ok.pointIsInside(avg));
    // x = -0.25 is the plane of the face through the shifted origin, and points on a face plane
    // count as inside.
    EXPECT_TRUE(ok.pointIsInside(Vec3(-0.25, 0, 0)));  // on a face plane
    EXPECT_FALSE(ok.pointIsInside(Vec3(1, 1, 1)));
}

TEST(DiceShapesTest, FaceNormalsPointOutwardAndAdjacencyFollowsEdges) {
    ScopedDebugLogCapture capture;
    World world;
    using fixtures::Die;
    for (Die die : {Die::d8, Die::d12, Die::d20}) {
        auto shape = fixtures::dieShape(die, fixtures::dieScale(die));
        const auto& hull = static_cast<const ConvexPolyhedron&>(*shape);
        for (std::size_t i = 0; i < hull.faces.size(); ++i) {
            const auto& face = hull.faces[i];
            const auto& connected = hull.edgeConnectedFaces(static_cast<int>(i));
            // A closed hull: one neighbour across each edge, each sharing exactly two vertices.
            ASSERT_EQ(connected.size(), face.size()) << fixtures::dieName(die) << " face " << i;
            for (int other : connected) {
                int shared = 0;
                for (int v : hull.faces[other]) {
                    shared += std::count(face.begin(), face.end(), v) ? 1 : 0;
                }
                EXPECT_EQ(shared, 2);
            }
        }
    }
    // Building the dice hulls must not log any winding warning.
    EXPECT_TRUE(capture.lines().empty());
}

}  // namespace
}  // namespace vaylo::physics
