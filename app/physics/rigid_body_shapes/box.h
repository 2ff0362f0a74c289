// Box given by its half extents. Contact routines use its convex representation.
#pragma once

#include <array>
#include <memory>

#include "app/physics/rigid_body_shapes/convex_polyhedron.h"
#include "app/physics/rigid_body_shapes/shape.h"

namespace vaylo::physics {

class Box : public Shape {
public:
    explicit Box(const Vec3& halfExtents);

    // Rebuilds the representation from halfExtents (call after changing them).
    void updateConvexPolyhedronRepresentation();
    void updateBoundingSphereRadius() override;
    static Vec3& calculateInertia(const Vec3& halfExtents, double mass, Vec3& target);
    // The six half-extent vectors (+x, +y, +z, −x, −y, −z) rotated by quaternion.
    std::array<Vec3, 6>& getSideNormals(std::array<Vec3, 6>& sixTargets,
                                        const Quat& quaternion) const;
    void calculateWorldAABB(const Vec3& position, const Quat& quaternion, Vec3& min,
                            Vec3& max) override;

    Vec3 halfExtents;
    std::shared_ptr<ConvexPolyhedron> convexPolyhedronRepresentation;
    std::array<Vec3, 8> worldCorners;
};

}  // namespace vaylo::physics
