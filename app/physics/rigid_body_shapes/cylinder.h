// Cylinder (or frustum) about the local y axis, centred on the origin: a prism of numSegments
// sides. It is a convex polyhedron for every contact routine.
#pragma once

#include "app/physics/rigid_body_shapes/convex_polyhedron.h"

namespace vaylo::physics {

class Cylinder : public ConvexPolyhedron {
public:
    // Throws std::invalid_argument for a negative radius.
    Cylinder(double radiusTop, double radiusBottom, double height, int numSegments);

    double radiusTop;
    double radiusBottom;
    double height;
    int numSegments;
};

}  // namespace vaylo::physics
