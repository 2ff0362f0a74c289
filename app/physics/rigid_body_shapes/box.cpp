/*
 * Box shape that builds its convex polyhedron and bounding radius from halfExtents at
 * construction. It also supplies the solid-box inertia formula that Body uses for every body, the
 * rotated half-extent axes, and a world AABB found from the eight rotated corners. halfExtents is
 * public, so after changing it the caller must rebuild the polyhedron and the radius.
 */
#include "app/physics/rigid_body_shapes/box.h"

#include <algorithm>

namespace vaylo::physics {

Box::Box(const Vec3& halfExtents) : Shape(ShapeType::box), halfExtents(halfExtents) {
    updateConvexPolyhedronRepresentation();
    updateBoundingSphereRadius();
}

void Box::updateConvexPolyhedronRepresentation() {
    const double sx = halfExtents.x, sy = halfExtents.y, sz = halfExtents.z;
    // The faces list vertices counter-clockwise as seen from outside, so derived normals point
    // outward. For example, face {3,2,1,0} yields (0,0,−1). The eight vertices take every sign
    // combination, which ConvexPolyhedron recognises as a centred box when all extents are
    // non-zero.
    std::vector<Vec3> vertices = {
        Vec3(-sx, -sy, -sz), Vec3(sx, -sy, -sz), Vec3(sx, sy, -sz), Vec3(-sx, sy, -sz),
        Vec3(-sx, -sy, sz),  Vec3(sx, -sy, sz),  Vec3(sx, sy, sz),  Vec3(-sx, sy, sz),
    };
    std::vector<ConvexPolyhedron::Face> faces = {
        {3, 2, 1, 0}, {4, 5, 6, 7}, {5, 4, 0, 1}, {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5},
    };
    convexPolyhedronRepresentation =
        std::make_shared<ConvexPolyhedron>(std::move(vertices), std::move(faces));
}

void Box::updateBoundingSphereRadius() {
    boundingSphereRadius = halfExtents.length();
}

Vec3& Box::calculateInertia(const Vec3& halfExtents, double mass, Vec3& target) {
    // This is the solid-box formula m/12·(b² + c²) on full edge lengths. For example, half extents
    // (1,2,3) with mass 12 give (52,40,20).
    const double e = mass / 12.0;
    const double x = 2.0 * halfExtents.x, y = 2.0 * halfExtents.y, z = 2.0 * halfExtents.z;
    target.set(e * (y * y + z * z), e * (x * x + z * z), e * (y * y + x * x));
    return target;
}

std::array<Vec3, 6>& Box::getSideNormals(std::array<Vec3, 6>& sixTargets,
                                         const Quat& quaternion) const {
    const Vec3& ex = halfExtents;
    // These vectors are not unit length; each has the length of its half extent.
    sixTargets[0].set(ex.x, 0, 0);
    sixTargets[1].set(0, ex.y, 0);
    sixTargets[2].set(0, 0, ex.z);
    sixTargets[3].set(-ex.x, 0, 0);
    sixTargets[4].set(0, -ex.y, 0);
    sixTargets[5].set(0, 0, -ex.z);
    for (Vec3& v : sixTargets) {
        quaternion.vmult(v, v);
    }
    return sixTargets;
}

void Box::calculateWorldAABB(const Vec3& position, const Quat& quaternion, Vec3& min, Vec3& max) {
    const double x = halfExtents.x, y = halfExtents.y, z = halfExtents.z;
    // worldCorners is scratch state overwritten on every call. For example, half extents (1,1,1)
    // turned 45° about z reach about ±1.414 in x and y.
    worldCorners[0].set(x, y, z);
    worldCorners[1].set(-x, y, z);
    worldCorners[2].set(-x, -y, z);
    worldCorners[3].set(-x, -y, -z);
    worldCorners[4].set(x, -y, -z);
    worldCorners[5].set(x, y, -z);
    worldCorners[6].set(-x, y, -z);
    worldCorners[7].set(x, -y, z);
    for (std::size_t i = 0; i < worldCorners.size(); ++i) {
        Vec3& wc = worldCorners[i];
        quaternion.vmult(wc, wc);
        wc.add2(position, wc);
        if (i == 0) {
            min = wc;
            max = wc;
            continue;
        }
        min.x = std::min(min.x, wc.x), max.x = std::max(max.x, wc.x);
        min.y = std::min(min.y, wc.y), max.y = std::max(max.y, wc.y);
        min.z = std::min(min.z, wc.z), max.z = std::max(max.z, wc.z);
    }
}

}  // namespace vaylo::physics
