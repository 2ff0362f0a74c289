// Limits sliding along one tangent of a contact, with a force bound of ± slip force.
#pragma once

#include "app/physics/equations/equation.h"

namespace vaylo::physics {

class FrictionEquation : public Equation {
public:
    FrictionEquation(Body* bi, Body* bj, double slipForce);

    double computeB(double h) override;

    Vec3 ri;
    Vec3 rj;
    Vec3 tangent;  // not necessarily of unit length
};

}  // namespace vaylo::physics
