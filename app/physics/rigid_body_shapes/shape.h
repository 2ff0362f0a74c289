// Base of the collision shapes. A shape lives in its own local frame; a body places it.
#pragma once

#include "app/physics/math/quat.h"
#include "app/physics/math/vec3.h"
#include "app/physics/rigid_body_shapes/shape_type.h"

namespace vaylo::physics {

class Body;

class Shape {
public:
    explicit Shape(ShapeType type);
    virtual ~Shape() = default;
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;

    virtual void updateBoundingSphereRadius() = 0;
    // Lower and upper corners of the shape's world box for the pose.
    virtual void calculateWorldAABB(const Vec3& position, const Quat& quaternion, Vec3& min,
                                    Vec3& max) = 0;

    int id;
    ShapeType type;
    double boundingSphereRadius = 0.0;
    Body* body = nullptr;  // set when the shape joins a body
};

}  // namespace vaylo::physics
