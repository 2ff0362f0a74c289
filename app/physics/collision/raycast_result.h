// Where a ray hit: filled by Ray's tests according to the ray's mode.
#pragma once

#include "app/physics/math/vec3.h"

namespace vaylo::physics {

class Body;
class Shape;

class RaycastResult {
public:
    // Records one hit; the shape is passed along but not kept.
    void set(const Vec3& rayFromWorld, const Vec3& rayToWorld, const Vec3& hitNormalWorld,
             const Vec3& hitPointWorld, const Shape* shape, Body* body, double distance);

    Vec3 rayStart;
    Vec3 rayEnd;
    Vec3 hitNormal;
    Vec3 hitPoint;
    bool hitFound = false;
    Body* hitBody = nullptr;
    double hitDistance = -1.0;
    bool stopRequested = false;
};

}  // namespace vaylo::physics
