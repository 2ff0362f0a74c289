#include "app/physics/solver/split_solver.h"

#include <algorithm>

#include "app/physics/equations/equation.h"
#include "app/physics/objects/body.h"
#include "app/physics/solver/gs_solver.h"
#include "app/physics/world/world.h"

namespace vaylo::physics {

SplitSolver::SplitSolver(std::shared_ptr<GSSolver> subsolver) : subsolver(std::move(subsolver)) {
    nodePool.reserve(128);
    for (int i = 0; i < 128; ++i) {
        nodePool.push_back(std::make_unique<SplitSolverNode>());
    }
}

void SplitSolver::visit(SplitSolverNode& node) {
    m_islandBodies.push_back(node.body);
    for (Equation* eq : node.eqs) {
        if (std::find(m_islandEquations.begin(), m_islandEquations.end(), eq) ==
            m_islandEquations.end()) {
            m_islandEquations.push_back(eq);
        }
    }
}

int SplitSolver::solve(double dt, World& world) {
    const std::span<Body* const> bodies = world.bodyList();
    const std::size_t count = bodies.size();
    while (nodePool.size() < count) {
        nodePool.push_back(std::make_unique<SplitSolverNode>());
    }
    for (std::size_t i = 0; i < count; ++i) {
        SplitSolverNode& node = *nodePool[i];
        node.body = bodies[i];
        node.children.clear();
        node.eqs.clear();
        node.visited = false;
    }
    for (Equation* eq : equations) {
        const int i = eq->bi->index;
        const int j = eq->bj->index;
        // An equation whose body has left the world (a listener removed it during the step)
        // has no place in the graph; it is dropped from this solve.
        if (i < 0 || j < 0 || static_cast<std::size_t>(i) >= count ||
            static_cast<std::size_t>(j) >= count || bodies[i] != eq->bi || bodies[j] != eq->bj) {
            continue;
        }
        SplitSolverNode& ni = *nodePool[i];
        SplitSolverNode& nj = *nodePool[j];
        ni.children.push_back(&nj);
        ni.eqs.push_back(eq);
        nj.children.push_back(&ni);
        nj.eqs.push_back(eq);
    }

    subsolver->tolerance = tolerance;
    subsolver->iterations = iterations;

    int islands = 0;
    for (;;) {
        SplitSolverNode* root = nullptr;
        for (std::size_t i = 0; i < count; ++i) {
            SplitSolverNode& node = *nodePool[i];
            if (!node.visited && node.body->type != BodyTypes::static_) {
                root = &node;
                break;
            }
        }
        if (!root) {
            return islands;
        }
        m_islandEquations.clear();
        m_islandBodies.clear();
        m_stack.clear();
        m_stack.push_back(root);
        root->visited = true;
        visit(*root);
        while (!m_stack.empty()) {
            SplitSolverNode* node = m_stack.back();
            m_stack.pop_back();
            for (SplitSolverNode* child : node->children) {
                if (!child->visited && child->body->type != BodyTypes::static_) {
                    child->visited = true;
                    visit(*child);
                    m_stack.push_back(child);
                }
            }
        }
        std::sort(m_islandEquations.begin(), m_islandEquations.end(),
                  [](const Equation* a, const Equation* b) { return a->id > b->id; });
        for (Equation* eq : m_islandEquations) {
            subsolver->addEquation(eq);
        }
        subsolver->solveBodies(dt, m_islandBodies);
        subsolver->removeAllEquations();
        ++islands;
    }
}

}  // namespace vaylo::physics
