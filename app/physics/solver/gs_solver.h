// Projected Gauss-Seidel relaxation over every equation, then one velocity update per body.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "app/physics/math/vec3.h"
#include "app/physics/solver/solver.h"

namespace vaylo::physics {

class Body;

class GSSolver : public Solver {
public:
    // The bodies and the equations of one island: no body belongs to two islands, and the only
    // bodies an island's equations name beside its own are static ones.
    struct Island {
        std::span<Body* const> bodies;
        std::span<Equation* const> equations;
    };

    // Solves over the world's bodies; returns the number of sweeps counted.
    int solve(double dt, World& world) override;
    // Solves this solver's equations over the given bodies only (an island).
    int solveBodies(double dt, std::span<Body* const> bodies);
    // Solves the islands one after the other, with the same result as solving each in turn
    // with solveBodies, while independent islands share the sweeps.
    void solveIslands(double dt, std::span<const Island> islands);

private:
    // Per-row values that stay fixed during the sweeps of one solve, and the multiplier. The
    // Jacobian of a side is kept in pairs (spatial k, rotational k), matching the slots' pairs
    // of velocity-change values, so that both halves of a product run side by side.
    struct Row {
        alignas(16) double jacobianA[6];  // spatial x, rotational x, spatial y, ...
        alignas(16) double jacobianB[6];
        double invIRotI[3];  // solveInvInertiaWorld · jacobianA.rotational of bi
        double invIRotJ[3];
        double invMassI;
        double invMassJ;
        double minForce;
        double maxForce;
        double spookEps;
        double b;
        double invC;
        double lambda;
        // A side is inert when its body takes no part in the solve (no inverse mass or
        // inertia, a finite Jacobian on every row, a finite velocity change without a negative
        // zero): while the row's multiplier change stays finite, the side's velocity change
        // keeps its exact bits, so its product with the Jacobian (gI / gJ) is worked out once.
        double gI;
        double gJ;
        int deltaI;  // where the bodies' slots start in m_deltas (six values a slot)
        int deltaJ;
        bool inertI;
        bool inertJ;
    };
    // One island's rows and slots in m_rows and m_slotBodies, and its sweep state.
    struct Group {
        std::size_t rowBegin, rowEnd;
        std::size_t slotBegin, slotEnd;
        std::size_t ownSlots;  // the island's own bodies come first
        std::span<Body* const> bodies;
        Row* next;  // the shared sweeps' place in the island's rows
        Row* end;
        double total;
        bool done;
    };

    void prepare(double dt, std::span<Body* const> bodies, std::span<Equation* const> eqs);
    int slotOf(const Group& group, Body* body);
    // Reads the slots' velocity changes from the bodies and resets the multipliers and the
    // inert sides; false when a body the island does not own has a slot that is not inert.
    bool load(const Group& group);
    bool slotIsInert(std::size_t slot) const;
    // One relaxation of a row over the given velocity changes (m_deltas). Returns false, having
    // changed nothing, when the multiplier change is not finite while a side counts as inert.
    static bool relax(Row& row, double* deltas, double& total);
    int sweep(const Group& group);
    // Writes the velocity changes back and adds them to the island's velocities.
    void finish(const Group& group);

    // The sweeps work on a copy of the bodies' velocity changes: six doubles per slot, in pairs
    // (linear x, angular x, linear y, ...), each holding a float value, rounded to float after
    // every update exactly as the stored vectors would be; they are written back after the
    // sweeps.
    std::vector<Body*> m_slotBodies;
    std::vector<double> m_deltas;
    std::vector<char> m_slotInert;
    std::vector<Row> m_rows;
    std::vector<Group> m_groups;
};

}  // namespace vaylo::physics
