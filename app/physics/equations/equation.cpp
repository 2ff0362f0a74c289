/*
 * Base of every solver row: it holds the two bodies, the force bounds and the Jacobians that
 * subclasses write in computeB, and forms their products with velocities, forces and inverse
 * masses for the solver.
 */
#include "app/physics/equations/equation.h"

#include "app/physics/objects/body.h"
#include "app/physics/utils/id_counters.h"

namespace vaylo::physics {

Equation::Equation(Body* bi, Body* bj, double minForce, double maxForce)
    : id(IdCounters::next(IdKind::equation)),
      minForce(minForce),
      maxForce(maxForce),
      bi(bi),
      bj(bj) {
    // Starts with stiffness 1e7, relaxation 4 and a step of 1/60 s.
    setSpookParams(1e7, 4, 1.0 / 60.0);
}

void Equation::setSpookParams(double stiffness, double relaxation, double timeStep) {
    const double d = relaxation, k = stiffness, h = timeStep;
    // With d = 4, k = 1e7 and h = 1/60: 1 + 4d = 17, spookA = 240/17 ≈ 14.1, spookB = 16/17 ≈
    // 0.94, spookEps ≈ 8.5e-5.
    spookA = 4.0 / (h * (1 + 4 * d));
    spookB = (4.0 * d) / (1 + 4 * d);
    spookEps = 4.0 / (h * h * k * (1 + 4 * d));
}

double Equation::computeGW() const {
    return jacobianA.multiplyVectors(bi->velocity, bi->angularVelocity) +
           jacobianB.multiplyVectors(bj->velocity, bj->angularVelocity);
}

double Equation::computeGiMf() const {
    Vec3 iMfi, iMfj, invIiTaui, invIjTauj;
    // Uses the solve-time inverse mass and world inverse inertia, so a zero inverse mass removes
    // that body's linear part.
    bi->force.scale2(iMfi, bi->solveInvMass);
    bj->force.scale2(iMfj, bj->solveInvMass);
    bi->solveInvInertiaWorld.vmult(bi->torque, invIiTaui);
    bj->solveInvInertiaWorld.vmult(bj->torque, invIjTauj);
    return jacobianA.multiplyVectors(iMfi, invIiTaui) + jacobianB.multiplyVectors(iMfj, invIjTauj);
}

double Equation::computeGiMGt() const {
    Vec3 temp;
    // The linear part is the sum of inverse masses, which matches J M⁻¹ Jᵀ for spatial Jacobians
    // of unit length.
    double result = bi->solveInvMass + bj->solveInvMass;
    bi->solveInvInertiaWorld.vmult(jacobianA.rotational, temp);
    result += temp.dot(jacobianA.rotational);
    bj->solveInvInertiaWorld.vmult(jacobianB.rotational, temp);
    result += temp.dot(jacobianB.rotational);
    return result;
}

void Equation::addToWlambda(double deltaLambda) {
    Vec3 temp;
    // Writes into deltaVelocity and deltaAngularVelocity, not into the bodies' velocities.
    bi->deltaVelocity.addScaledVector(jacobianA.spatial, bi->deltaVelocity,
                                      bi->solveInvMass * deltaLambda);
    bj->deltaVelocity.addScaledVector(jacobianB.spatial, bj->deltaVelocity,
                                      bj->solveInvMass * deltaLambda);
    bi->solveInvInertiaWorld.vmult(jacobianA.rotational, temp);
    bi->deltaAngularVelocity.addScaledVector(temp, bi->deltaAngularVelocity, deltaLambda);
    bj->solveInvInertiaWorld.vmult(jacobianB.rotational, temp);
    bj->deltaAngularVelocity.addScaledVector(temp, bj->deltaAngularVelocity, deltaLambda);
}

}  // namespace vaylo::physics
