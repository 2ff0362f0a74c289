// Turns the world's bodies into candidate pairs for the narrowphase.
#pragma once

#include <vector>

namespace vaylo::physics {

class Body;
class World;

class Broadphase {
public:
    virtual ~Broadphase() = default;

    // Appends candidate pairs: entry k of pairsA and of pairsB form pair k.
    virtual void collisionPairs(World& world, std::vector<Body*>& pairsA,
                                std::vector<Body*>& pairsB) = 0;

    // False when each body is static or sleeping. A body flagged with a non-finite state never
    // pairs.
    static bool needBroadphaseCollision(const Body& bi, const Body& bj);
    // Appends (bi, bj) when their bounding spheres overlap (touching does not count).
    static void doBoundingSphereBroadphase(Body& bi, Body& bj, std::vector<Body*>& pairsA,
                                           std::vector<Body*>& pairsB);
};

}  // namespace vaylo::physics
