// Tries every pair of bodies: n·(n − 1)/2 bounding-sphere tests, which suits the handful of
// bodies of a throw.
#pragma once

#include "app/physics/collision/broadphase.h"

namespace vaylo::physics {

class NaiveBroadphase : public Broadphase {
public:
    // Pairs come out ordered by i, then j < i: the later body of the world's list first.
    void collisionPairs(World& world, std::vector<Body*>& pairsA,
                        std::vector<Body*>& pairsB) override;
};

}  // namespace vaylo::physics
