// Collision shapes of the dice as plain data: a d6 is a cube, the others convex polyhedra whose
// face k has the outward normal of a face of the kind's face table (entry k for the d8 and d20).
// The planner turns this into the physics engine's Box or ConvexPolyhedron.
#pragma once

#include "app/tactile/die_kind.h"
#include "app/tactile/tactile_math.h"

#include <vector>

namespace vaylo {

struct DieShapeData {
    enum class Type { box, convexPolyhedron };
    Type type = Type::box;
    double halfExtent = 0.0;              // box: on all three axes
    std::vector<physics::Vec3> vertices;  // polyhedron: already multiplied by the scale
    std::vector<std::vector<int>> faces;  // vertex indices, counter-clockwise seen from outside
};

// The shape of a die of kind at world scale (the kind's scale times the set's group factor).
DieShapeData dieShapeData(DieKind kind, double scale);

}  // namespace vaylo
