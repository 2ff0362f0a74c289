/*
 * Builds a non-penetration row from the contact points ri, rj and normal ni, taking its right-hand
 * side from the gap, the velocities and the applied forces.
 */
#include "app/physics/equations/contact_equation.h"

#include "app/physics/objects/body.h"

namespace vaylo::physics {

// Bounds of 0 to 1e6 let the contact only push the bodies apart.
ContactEquation::ContactEquation(Body* bi, Body* bj) : Equation(bi, bj, 0.0, 1e6) {}

double ContactEquation::computeB(double h) {
    Vec3 rixn, rjxn;
    ri.cross2(ni, rixn);
    rj.cross2(ni, rjxn);
    jacobianA.spatial.set(-double(ni.x), -double(ni.y), -double(ni.z));
    jacobianA.rotational.set(-double(rixn.x), -double(rixn.y), -double(rixn.z));
    jacobianB.spatial = ni;
    jacobianB.rotational = rjxn;

    Vec3 penetration;
    bj->position.add2(rj, penetration);
    penetration.sub2(bi->position, penetration);
    penetration.sub2(ri, penetration);
    // g is the gap between the two contact points along ni, negative once the point on bj lies
    // behind the one on bi.
    const double g = ni.dot(penetration);

    const double e = restitution + 1.0;
    // Only the linear velocity terms are scaled by 1 + restitution.
    const double gw = e * bj->velocity.dot(ni) - e * bi->velocity.dot(ni) +
                      bj->angularVelocity.dot(rjxn) - bi->angularVelocity.dot(rixn);
    const double giMf = computeGiMf();
    return -g * spookA - gw * spookB - h * giMf;
}

double ContactEquation::getImpactVelocityAlongNormal() const {
    Vec3 xi, xj, vi, vj, relative;
    bi->position.add2(ri, xi);
    bj->position.add2(rj, xj);
    bi->getVelocityAtWorldPoint(xi, vi);
    bj->getVelocityAtWorldPoint(xj, vj);
    vi.sub2(vj, relative);
    return ni.dot(relative);
}

}  // namespace vaylo::physics
