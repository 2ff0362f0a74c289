// A segment from `from` to `to`, tested against boxes, convex polyhedra, cylinders and planes.
// Hits are recorded in `result` according to `mode`; the ray never clears its result.
#pragma once

#include <functional>
#include <vector>

#include "app/physics/collision/raycast_result.h"
#include "app/physics/math/quat.h"
#include "app/physics/math/vec3.h"
#include "app/physics/rigid_body_shapes/shape_type.h"

namespace vaylo::physics {

class Body;
class Shape;

enum class RayMode { closest, any, all };

struct ConvexOptions {
    std::vector<int> faceIndices;
};

class Ray {
public:
    // Every test takes the options that only the convex test reads.
    using Test = void (Ray::*)(Shape& shape, const Quat& quat, const Vec3& position, Body* body,
                               Shape* reportedShape, const ConvexOptions* options);

    Ray() = default;
    Ray(const Vec3& from, const Vec3& to) : from(from), to(to) {}

    // The test for a kind of shape, or null for kinds without one.
    Test operator[](ShapeType type) const;

    void _updateDirection();
    void _intersectBox(Shape& shape, const Quat& quat, const Vec3& position, Body* body,
                       Shape* reportedShape, const ConvexOptions* options = nullptr);
    void _intersectConvex(Shape& shape, const Quat& quat, const Vec3& position, Body* body,
                          Shape* reportedShape, const ConvexOptions* options);
    // An infinite plane through position, normal along the rotated local +z.
    void _intersectPlane(Shape& shape, const Quat& quat, const Vec3& position, Body* body,
                         Shape* reportedShape, const ConvexOptions* options = nullptr);
    void _reportIntersection(const Vec3& normal, const Vec3& hitPoint, Shape* shape, Body* body,
                             int faceIndex);
    static bool pointInTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c);

    Vec3 from;
    Vec3 to;
    Vec3 direction;
    RayMode mode = RayMode::any;
    RaycastResult result;
    std::function<void(RaycastResult&)> callback = [](RaycastResult&) {};
};

}  // namespace vaylo::physics
