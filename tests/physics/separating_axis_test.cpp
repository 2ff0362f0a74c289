/*
 * Checks the hull-against-hull contact path for posed convex hulls. findSeparatingAxis returns
 * whether two hulls overlap and, if so, the axis of least overlap, pointing away from B.
 * clipAgainstHull takes that axis and turns it into contact points, each with a point, a normal
 * and a depth. The cases cover stacked boxes near the touching distance, ties and depth on
 * coincident or deeply sunk boxes, the single-plane face clipper on its own, dice resting face
 * down on dice with an overhang, and the neighbour lists that the clipping uses as side planes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/physics/math/transform.h"
#include "app/physics/rigid_body_shapes/box.h"
#include "app/physics/rigid_body_shapes/cylinder.h"
#include "tests/physics/dice_fixtures.h"

namespace vaylo::physics {
namespace {

using Points = std::vector<ConvexPolyhedronContactPoint>;

// A Box keeps its hull as a separate ConvexPolyhedron behind a pointer, and the axis and clipping
// calls are made on that hull.
ConvexPolyhedron& hullOf(Box& box) {
    return *box.convexPolyhedronRepresentation;
}

TEST(SeparatingAxisTest, StackedUnitBoxes) {
    Box a(Vec3(1, 1, 1)), b(Vec3(1, 1, 1));
    const Quat identity;
    struct Case {
        double y;
        bool overlap;
        double depth;
    };
    // Unit boxes touch at y = 2. At 1.9 they overlap by 0.1, giving depth -0.1 and contacts at y =
    // 1 + depth = 0.9. At exactly 2.0 touching still counts as found, with depth 0. At 2.1 no axis
    // is found.
    for (const Case c : {Case{1.9, true, -0.1}, Case{2.0, true, 0.0}, Case{2.1, false, 0}}) {
        SCOPED_TRACE(c.y);
        const Vec3 posB(0, c.y, 0);
        Vec3 axis;
        const bool found =
            hullOf(a).findSeparatingAxis(hullOf(b), Vec3(), identity, posB, identity, axis);
        ASSERT_EQ(found, c.overlap);
        if (!found) {
            continue;
        }
        // B sits above A, so the axis pointing away from B is -y, while each contact's normal
        // comes back as +y.
        EXPECT_EQ(axis, Vec3(0, -1, 0));
        Points points;
        hullOf(a).clipAgainstHull(Vec3(), identity, hullOf(b), posB, identity, axis, points);
        // B's bottom face clipped to A's top face keeps its four corners, at |x| = |z| = 1.
        ASSERT_EQ(points.size(), 4u);
        for (const auto& p : points) {
            EXPECT_NEAR(p.point.y, 1.0 + c.depth, 1e-6);
            EXPECT_NEAR(std::abs(p.point.x), 1.0, 1e-6);
            EXPECT_NEAR(std::abs(p.point.z), 1.0, 1e-6);
            EXPECT_EQ(p.normal, Vec3(0, 1, 0));
            EXPECT_NEAR(p.depth, c.depth, 1e-6);
        }
    }
}

TEST(SeparatingAxisTest, TiesKeepTheFirstAxisAndDepthIsClamped) {
    Box a(Vec3(1, 1, 1)), b(Vec3(1, 1, 1));
    Vec3 axis;
    ASSERT_TRUE(hullOf(a).findSeparatingAxis(hullOf(b), Vec3(), Quat(), Vec3(), Quat(), axis));
    // Coincident identical boxes overlap by 2 on every face axis. A later axis replaces the kept
    // one only if it is strictly smaller, so A's first face normal survives. The centre offset is
    // zero, so its dot with the axis is not positive and the axis is not flipped.
    EXPECT_EQ(axis, Vec3(0, 0, -1));  // A's face 0, not negated: the centres coincide

    Box big(Vec3(100, 100, 100)), big2(Vec3(100, 100, 100));
    // Half-extents of 100 with centres 50 apart give an overlap of 150, yet every contact depth
    // must read -100.
    const Vec3 posB(0, 50, 0);  // 150 deep along y
    ASSERT_TRUE(hullOf(big).findSeparatingAxis(hullOf(big2), Vec3(), Quat(), posB, Quat(), axis));
    Points points;
    hullOf(big).clipAgainstHull(Vec3(), Quat(), hullOf(big2), posB, Quat(), axis, points);
    ASSERT_FALSE(points.empty());
    for (const auto& p : points) {
        EXPECT_EQ(p.depth, -100.0);
    }
}

TEST(SeparatingAxisTest, ClipFaceAgainstPlaneKeepsTheNegativeSide) {
    const std::vector<Vec3> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::vector<Vec3> out;
    // The edge x = 1 lies on the plane: its vertices come back as crossing points.
    ConvexPolyhedron::clipFaceAgainstPlane(square, out, Vec3(1, 0, 0), -1.0);
    ASSERT_EQ(out.size(), 4u);
    for (const Vec3& v : square) {
        EXPECT_NE(std::find(out.begin(), out.end(), v), out.end());
    }
    out.clear();
    // With constant -0.5 the square is cut at x = 0.5, which still leaves four corners.
    ConvexPolyhedron::clipFaceAgainstPlane(square, out, Vec3(1, 0, 0), -0.5);
    ASSERT_EQ(out.size(), 4u);
    for (const Vec3& v : out) {
        EXPECT_LE(v.x, 0.5f);
    }
    out.clear();
    // A one-vertex face at x = 0 gives 0 + 5 > 0, so it lies on the dropped side and nothing is
    // returned.
    ConvexPolyhedron::clipFaceAgainstPlane({Vec3(0, 0, 0)}, out, Vec3(1, 0, 0), 5);
    EXPECT_TRUE(out.empty());
}

// The cross product gives the rotation axis, and its length s (the value normalize returns) is the
// sine of the angle. atan2(s, dot) then recovers the angle over the full 0 to π range. When the
// vectors are parallel there is no axis: the same direction returns identity and the opposite
// direction returns a half turn about x.
Quat rotationBetween(const Vec3& from, const Vec3& to) {
    Vec3 axis;
    from.cross2(to, axis);
    const double s = axis.normalize();
    if (s < 1e-9) {
        return from.dot(to) > 0 ? Quat() : Quat::axisAngle(Vec3(1, 0, 0), M_PI);
    }
    return Quat::axisAngle(axis, std::atan2(s, from.dot(to)));
}

// Die B lies face down on die A's upward face, turned and pushed towards one edge of that face
// so that its face overhangs. Every contact point must stay within A: the side planes are the
// faces across each edge of the reference face.
void expectContactsOnReferenceFace(fixtures::Die die) {
    SCOPED_TRACE(fixtures::dieName(die));
    const double scale = fixtures::dieScale(die);
    auto a = std::static_pointer_cast<ConvexPolyhedron>(fixtures::dieShape(die, scale));
    auto b = std::static_pointer_cast<ConvexPolyhedron>(fixtures::dieShape(die, scale));
    const ConvexPolyhedron& hull = *a;
    const int face = 0;
    // quatA turns face 0 of A to face up. down turns face 0 of B to face down, and the extra 0.5
    // rad about y keeps the two faces from lining up edge to edge.
    const Quat quatA = rotationBetween(hull.faceNormals[face], Vec3(0, 1, 0));
    const Quat down = rotationBetween(hull.faceNormals[face], Vec3(0, -1, 0));
    Quat quatB;
    Quat::axisAngle(Vec3(0, 1, 0), 0.5).multiply2(down, quatB);
    // A unit box's face gives -1, so the plane constant is minus the face's distance from the hull
    // origin. Negating it gives the distance from the centre to face 0.
    const double inradius = -hull.getPlaneConstantOfFace(face);

    // Every edge of A's face in turn: push B across it.
    const auto& indices = hull.faces[face];
    for (std::size_t e = 0; e < indices.size(); ++e) {
        SCOPED_TRACE(e);
        std::vector<Vec3> corners;
        for (int index : indices) {
            corners.push_back(quatA.vmult(hull.vertices[index]));
        }
        Vec3 centroid;
        for (const Vec3& c : corners) {
            centroid.add2(c, centroid);
        }
        centroid.scale2(centroid, 1.0 / corners.size());
        Vec3 mid;
        corners[e].add2(corners[(e + 1) % corners.size()], mid);
        mid.scale2(mid, 0.5);
        Vec3 outward;
        mid.sub2(centroid, outward);
        // Every corner of the turned face shares one height, so dropping y keeps the push
        // horizontal.
        outward.y = 0;
        // B's downward face ends up at inradius - 0.01·scale, which sinks it 0.01·scale into A's
        // top face. Its centre is moved 0.8 of the way from the face centroid toward this edge's
        // midpoint, so B overhangs that edge.
        const Vec3 posB(outward.x * 0.8, 2 * inradius - 0.01 * scale, outward.z * 0.8);

        Vec3 axis;
        ASSERT_TRUE(a->findSeparatingAxis(*b, Vec3(), quatA, posB, quatB, axis));
        Points points;
        a->clipAgainstHull(Vec3(), quatA, *b, posB, quatB, axis, points);
        ASSERT_FALSE(points.empty());
        for (const auto& p : points) {
            // Inside (or on) every face plane of A: a point beyond an edge of the reference
            // face would be outside the neighbouring face's plane.
            Vec3 local;
            Transform::pointToLocalFrame(Vec3(), quatA, p.point, local);
            for (std::size_t f = 0; f < hull.faces.size(); ++f) {
                // Signed distance of the contact from face plane f, which is negative inside the
                // hull. The 1e-4·scale tolerance allows for rounding.
                const double distance = hull.faceNormals[f].dot(local) +
                                        hull.getPlaneConstantOfFace(static_cast<int>(f));
                EXPECT_LE(distance, 1e-4 * scale) << "contact outside face " << f;
            }
        }
    }
}

TEST(SeparatingAxisTest, DieOnDieContactsStayOnTheReferenceFace) {
    for (auto die : {fixtures::Die::d8, fixtures::Die::d12, fixtures::Die::d20}) {
        expectContactsOnReferenceFace(die);
    }
}

// The d12 is checked too. vertexSharing scans faces in ascending order, so the neighbour list must
// match in both content and order.
TEST(SeparatingAxisTest, BoxAndCylinderSidePlanesAreAllNeighbours) {
    // For boxes and cylinders the faces across the edges are exactly the faces sharing a vertex.
    auto vertexSharing = [](const ConvexPolyhedron& hull, int i) {
        std::vector<int> out;
        for (std::size_t k = 0; k < hull.faces.size(); ++k) {
            if (static_cast<int>(k) == i) {
                continue;
            }
            for (int v : hull.faces[k]) {
                if (std::count(hull.faces[i].begin(), hull.faces[i].end(), v)) {
                    out.push_back(static_cast<int>(k));
                    break;
                }
            }
        }
        return out;
    };
    Box box(Vec3(1, 2, 3));
    Cylinder cylinder(0.47, 0.47, 0.168, 20);
    auto d12 = fixtures::dieShape(fixtures::Die::d12, 9);
    const std::vector<const ConvexPolyhedron*> hulls = {
        box.convexPolyhedronRepresentation.get(), &cylinder,
        static_cast<const ConvexPolyhedron*>(d12.get())};
    for (const ConvexPolyhedron* hull : hulls) {
        for (std::size_t i = 0; i < hull->faces.size(); ++i) {
            EXPECT_EQ(hull->edgeConnectedFaces(static_cast<int>(i)),
                      vertexSharing(*hull, static_cast<int>(i)));
        }
    }
}

}  // namespace
}  // namespace vaylo::physics
