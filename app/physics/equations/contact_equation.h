// Keeps two bodies from interpenetrating along the contact normal; carries the restitution.
#pragma once

#include "app/physics/equations/equation.h"

namespace vaylo::physics {

class ContactEquation : public Equation {
public:
    ContactEquation(Body* bi, Body* bj);

    double computeB(double h) override;
    // ni · (velocity of bi at its contact point − velocity of bj at its contact point):
    // positive while the bodies approach each other.
    double getImpactVelocityAlongNormal() const;

    double restitution = 0.0;
    Vec3 ri;  // contact point on bi, relative to bi's position (world frame)
    Vec3 rj;  // contact point on bj, relative to bj's position
    Vec3 ni;  // unit normal from bi towards bj
};

}  // namespace vaylo::physics
