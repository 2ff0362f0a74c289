/*
 * Shared static helpers that broadphase implementations use: a filter for pairs that need testing
 * and a bounding-sphere overlap test.
 */
#include "app/physics/collision/broadphase.h"

#include "app/physics/objects/body.h"

namespace vaylo::physics {

bool Broadphase::needBroadphaseCollision(const Body& bi, const Body& bj) {
    if (bi.nonFiniteState || bj.nonFiniteState) {
        return false;
    }
    // Two bodies that are each static or asleep cannot move into each other, so the pair is
    // skipped.
    const bool iInert = bi.type == BodyTypes::static_ || bi.sleepState == BodySleepStates::sleeping;
    const bool jInert = bj.type == BodyTypes::static_ || bj.sleepState == BodySleepStates::sleeping;
    return !(iInert && jInert);
}

void Broadphase::doBoundingSphereBroadphase(Body& bi, Body& bj, std::vector<Body*>& pairsA,
                                            std::vector<Body*>& pairsB) {
    Vec3 d;
    // Compares squared distance with the squared radius sum, which avoids a square root and gives
    // the same result for non-negative radii.
    bj.position.sub2(bi.position, d);
    const double r = bi.boundingRadius + bj.boundingRadius;
    if (d.lengthSquared() < r * r) {
        pairsA.push_back(&bi);
        pairsB.push_back(&bj);
    }
}

}  // namespace vaylo::physics
