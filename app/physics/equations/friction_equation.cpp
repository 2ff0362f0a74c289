/*
 * Builds a row that resists sliding of the contact points ri, rj along tangent, bounded by ± slip
 * force.
 */
#include "app/physics/equations/friction_equation.h"

#include "app/physics/objects/body.h"

namespace vaylo::physics {

FrictionEquation::FrictionEquation(Body* bi, Body* bj, double slipForce)
    : Equation(bi, bj, -slipForce, slipForce) {}

double FrictionEquation::computeB(double h) {
    Vec3 rixt, rjxt;
    ri.cross2(tangent, rixt);
    rj.cross2(tangent, rjxt);
    jacobianA.spatial.set(-double(tangent.x), -double(tangent.y), -double(tangent.z));
    jacobianA.rotational.set(-double(rixt.x), -double(rixt.y), -double(rixt.z));
    jacobianB.spatial = tangent;
    jacobianB.rotational = rjxt;
    const double gw = computeGW();
    const double giMf = computeGiMf();
    // Unlike the contact row there is no gap term, so it only damps relative tangential velocity.
    return -gw * spookB - h * giMf;
}

}  // namespace vaylo::physics
