/*
 * Lists candidate body pairs by trying each unordered pair of the world's bodies once; pairs that
 * need collision go to the bounding-sphere test, which appends them to pairsA and pairsB.
 */
#include "app/physics/collision/naive_broadphase.h"

#include "app/physics/objects/body.h"
#include "app/physics/world/world.h"

namespace vaylo::physics {

void NaiveBroadphase::collisionPairs(World& world, std::vector<Body*>& pairsA,
                                     std::vector<Body*>& pairsB) {
    const std::span<Body* const> bodies = world.bodyList();
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (needBroadphaseCollision(*bodies[i], *bodies[j])) {
                doBoundingSphereBroadphase(*bodies[i], *bodies[j], pairsA, pairsB);
            }
        }
    }
}

}  // namespace vaylo::physics
