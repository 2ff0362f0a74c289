// One row of the velocity-level constraint system: a Jacobian per body, bounds on the
// multiplier and SPOOK regularisation from a stiffness and a relaxation.
#pragma once

#include "app/physics/math/jacobian_element.h"

namespace vaylo::physics {

class Body;
class Shape;

class Equation {
public:
    Equation(Body* bi, Body* bj, double minForce, double maxForce);
    virtual ~Equation() = default;

    void setSpookParams(double stiffness, double relaxation, double timeStep);
    double computeGW() const;
    double computeGiMf() const;
    double computeGiMGt() const;
    void addToWlambda(double deltaLambda);
    // Right-hand side for time step h; also writes the Jacobians.
    virtual double computeB(double h) = 0;

    int id;
    double minForce;
    double maxForce;
    Body* bi;
    Body* bj;
    Shape* si = nullptr;
    Shape* sj = nullptr;
    double spookA = 0.0;
    double spookB = 0.0;
    double spookEps = 0.0;
    JacobianElement jacobianA;
    JacobianElement jacobianB;
};

}  // namespace vaylo::physics
