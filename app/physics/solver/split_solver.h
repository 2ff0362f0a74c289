// Splits the bodies into islands connected by equations and runs the wrapped Gauss-Seidel
// solver once per island, with the island's equations in descending id order.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "app/physics/solver/gs_solver.h"
#include "app/physics/solver/solver.h"
#include "app/physics/solver/split_solver_node.h"

namespace vaylo::physics {

class Body;

class SplitSolver : public Solver {
public:
    explicit SplitSolver(std::shared_ptr<GSSolver> subsolver);

    // Returns the number of islands solved.
    int solve(double dt, World& world) override;

    std::shared_ptr<GSSolver> subsolver;
    // Boxed nodes: children point at them, so growing the pool must not move them.
    std::vector<std::unique_ptr<SplitSolverNode>> nodePool;

private:
    // Adds the node's body and its equations not yet in the island (which starts at
    // firstEquation).
    void visit(SplitSolverNode& node, std::size_t firstEquation);

    // The islands of a solve one after the other, and where each island ends in both lists.
    std::vector<Equation*> m_islandEquations;
    std::vector<Body*> m_islandBodies;
    std::vector<std::pair<std::size_t, std::size_t>> m_islandEnds;
    std::vector<GSSolver::Island> m_islands;
    std::vector<SplitSolverNode*> m_stack;
};

}  // namespace vaylo::physics
