// Projected Gauss-Seidel relaxation over every equation, then one velocity update per body.
#pragma once

#include <span>
#include <vector>

#include "app/physics/math/vec3.h"
#include "app/physics/solver/solver.h"

namespace vaylo::physics {

class Body;

class GSSolver : public Solver {
public:
    // Solves over the world's bodies; returns the number of sweeps counted.
    int solve(double dt, World& world) override;
    // Solves this solver's equations over the given bodies only (an island).
    int solveBodies(double dt, std::span<Body* const> bodies);

private:
    // Per-row values that stay fixed during the sweeps of one solve.
    struct Row {
        int slotI;  // the bodies' places in m_deltas
        int slotJ;
        double spatialA[3], rotationalA[3], spatialB[3], rotationalB[3];  // the Jacobian
        double invMassI;
        double invMassJ;
        double invIRotI[3];  // solveInvInertiaWorld · jacobianA.rotational of bi
        double invIRotJ[3];
        double minForce;
        double maxForce;
        double spookEps;
    };
    int slotOf(Body* body);

    // The sweeps work on a copy of the bodies' velocity changes: six doubles per body (linear,
    // then angular), each holding a float value, rounded to float after every update exactly as
    // the stored vectors would be; they are written back after the sweeps.
    std::vector<Body*> m_slotBodies;
    std::vector<double> m_deltas;

    std::vector<double> m_lambda;
    std::vector<double> m_b;
    std::vector<double> m_invC;
    std::vector<Row> m_rows;
};

}  // namespace vaylo::physics
