/*
 * Groups the world's bodies into islands and hands them all to the Gauss-Seidel subsolver in one
 * call. solve() rebuilds a graph over pooled nodes, one per body at the body's list index, with an
 * edge each way for every equation. A depth-first walk from each unvisited non-static body
 * collects that island's bodies and equations into two flat lists and records where the island
 * ends. Only after every island is collected are the lists cut into spans, since growing a list
 * earlier could move the storage under spans already made.
 */
#include "app/physics/solver/split_solver.h"

#include <algorithm>

#include "app/physics/equations/equation.h"
#include "app/physics/objects/body.h"
#include "app/physics/solver/gs_solver.h"
#include "app/physics/world/world.h"

namespace vaylo::physics {

// Starts with 128 nodes, so a world of up to 128 bodies never grows the pool; solve() adds nodes
// for larger worlds.
SplitSolver::SplitSolver(std::shared_ptr<GSSolver> subsolver) : subsolver(std::move(subsolver)) {
    nodePool.reserve(128);
    for (int i = 0; i < 128; ++i) {
        nodePool.push_back(std::make_unique<SplitSolverNode>());
    }
}

// An equation between two walked bodies sits in both nodes' lists, so without the search over the
// island's own range it would be added twice; earlier islands are never searched.
void SplitSolver::visit(SplitSolverNode& node, std::size_t firstEquation) {
    m_islandBodies.push_back(node.body);
    for (Equation* eq : node.eqs) {
        const auto islandBegin =
            m_islandEquations.begin() + static_cast<std::ptrdiff_t>(firstEquation);
        if (std::find(islandBegin, m_islandEquations.end(), eq) == m_islandEquations.end()) {
            m_islandEquations.push_back(eq);
        }
    }
}

int SplitSolver::solve(double dt, World& world) {
    const std::span<Body* const> bodies = world.bodyList();
    const std::size_t count = bodies.size();
    // The pool only grows: nodes past count keep old data but are never read, because every loop
    // below stops at count.
    while (nodePool.size() < count) {
        nodePool.push_back(std::make_unique<SplitSolverNode>());
    }
    // Nodes are reused across solves, so edges, equations and the visited flag must be reset
    // before the graph is rebuilt.
    for (std::size_t i = 0; i < count; ++i) {
        SplitSolverNode& node = *nodePool[i];
        node.body = bodies[i];
        node.children.clear();
        node.eqs.clear();
        node.visited = false;
    }
    // Node i belongs to the body at list index i, so each end's index picks its node directly
    // without a lookup.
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

    // The limits are copied on every call, so changing iterations or tolerance on this solver
    // takes effect at the next solve.
    subsolver->tolerance = tolerance;
    subsolver->iterations = iterations;

    // Every island first (the graph does not change while solving), then one solve of all.
    m_islandEquations.clear();
    m_islandBodies.clear();
    m_islandEnds.clear();
    // Example with A dynamic, B static and C dynamic, and equations A-B and B-C: root A gives
    // island {A} with A-B, B is never entered, and root C then gives island {C} with B-C; bodies
    // touching only the same static body stay apart.
    for (;;) {
        SplitSolverNode* root = nullptr;
        // The root search restarts at index 0 for each island and ends the loop once every
        // non-static body has been visited.
        for (std::size_t i = 0; i < count; ++i) {
            SplitSolverNode& node = *nodePool[i];
            if (!node.visited && node.body->type != BodyTypes::static_) {
                root = &node;
                break;
            }
        }
        if (!root) {
            break;
        }
        const std::size_t firstEquation = m_islandEquations.size();
        m_stack.clear();
        m_stack.push_back(root);
        // Marking before pushing means that no node enters the stack twice, even when it has
        // several edges to the same neighbour.
        root->visited = true;
        visit(*root, firstEquation);
        while (!m_stack.empty()) {
            SplitSolverNode* node = m_stack.back();
            m_stack.pop_back();
            for (SplitSolverNode* child : node->children) {
                if (!child->visited && child->body->type != BodyTypes::static_) {
                    child->visited = true;
                    visit(*child, firstEquation);
                    m_stack.push_back(child);
                }
            }
        }
        // Only this island's range is sorted, so earlier islands keep their order.
        std::sort(m_islandEquations.begin() + static_cast<std::ptrdiff_t>(firstEquation),
                  m_islandEquations.end(),
                  [](const Equation* a, const Equation* b) { return a->id > b->id; });
        // Ends are cumulative: islands of 2 and 3 bodies record body ends 2 and 5, which the span
        // loop below turns back into offsets and lengths.
        m_islandEnds.emplace_back(m_islandBodies.size(), m_islandEquations.size());
    }

    m_islands.clear();
    std::size_t bodyBegin = 0, equationBegin = 0;
    for (const auto& [bodyEnd, equationEnd] : m_islandEnds) {
        m_islands.push_back(
            {std::span<Body* const>(m_islandBodies).subspan(bodyBegin, bodyEnd - bodyBegin),
             std::span<Equation* const>(m_islandEquations)
                 .subspan(equationBegin, equationEnd - equationBegin)});
        bodyBegin = bodyEnd;
        equationBegin = equationEnd;
    }
    subsolver->solveIslands(dt, m_islands);
    // Zero when the world is empty or holds only static bodies; the subsolver is still called,
    // with no islands.
    return static_cast<int>(m_islands.size());
}

}  // namespace vaylo::physics
