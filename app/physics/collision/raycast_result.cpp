/*
 * Copies one hit into the result; the shape argument is ignored, and hitFound and stopRequested
 * are left to the caller.
 */
#include "app/physics/collision/raycast_result.h"

namespace vaylo::physics {

void RaycastResult::set(const Vec3& rayFromWorld, const Vec3& rayToWorld,
                        const Vec3& hitNormalWorld, const Vec3& hitPointWorld, const Shape*,
                        Body* body, double distance) {
    rayStart = rayFromWorld;
    rayEnd = rayToWorld;
    hitNormal = hitNormalWorld;
    hitPoint = hitPointWorld;
    hitBody = body;
    hitDistance = distance;
}

}  // namespace vaylo::physics
