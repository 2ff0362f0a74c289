// One body of the split solver's island graph.
#pragma once

#include <vector>

namespace vaylo::physics {

class Body;
class Equation;

struct SplitSolverNode {
    Body* body = nullptr;
    std::vector<SplitSolverNode*> children;  // with repeats, one per shared equation
    std::vector<Equation*> eqs;
    bool visited = false;
};

}  // namespace vaylo::physics
