// Base of the constraint solvers: the equations of the current solve and its limits.
#pragma once

#include <vector>

namespace vaylo::physics {

class Equation;
class World;

class Solver {
public:
    virtual ~Solver() = default;

    void addEquation(Equation* equation) { equations.push_back(equation); }
    void removeAllEquations() { equations.clear(); }
    virtual int solve(double dt, World& world) = 0;

    std::vector<Equation*> equations;
    int iterations = 10;
    double tolerance = 1e-7;
};

}  // namespace vaylo::physics
