/*
 * Builds a prism about the y axis as a convex polyhedron: bottom ring vertices sit at even indices
 * and top ring vertices at odd ones, each segment gets a four-vertex side face, and the two cap
 * faces follow before init takes the lists.
 */
#include "app/physics/rigid_body_shapes/cylinder.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace vaylo::physics {

namespace {
// Returns the radius unchanged so the check can run in the initializer list; zero passes.
double checkedRadius(double radius, const char* message) {
    if (radius < 0.0) {
        throw std::invalid_argument(message);
    }
    return radius;
}
}  // namespace

Cylinder::Cylinder(double radiusTop, double radiusBottom, double height, int numSegments)
    : ConvexPolyhedron({}, {}, {}, ShapeType::cylinder),
      radiusTop(checkedRadius(radiusTop, "The cylinder radiusTop cannot be negative.")),
      radiusBottom(checkedRadius(radiusBottom, "The cylinder radiusBottom cannot be negative.")),
      height(height),
      numSegments(numSegments) {
    const int n = numSegments;
    std::vector<Vec3> verts;
    std::vector<Face> sideFaces;
    verts.reserve(2 * n);
    for (int k = 0; k < n; ++k) {
        // For n = 4, k = 1 gives theta = pi/2, so the bottom vertex is (-radiusBottom, -height/2,
        // 0).
        const double theta = 2.0 * std::numbers::pi * k / n;
        const double s = std::sin(theta), c = std::cos(theta);
        verts.emplace_back(-radiusBottom * s, -height * 0.5, radiusBottom * c);
        verts.emplace_back(-radiusTop * s, height * 0.5, radiusTop * c);
    }
    for (int k = 0; k < n; ++k) {
        if (k < n - 1) {
            sideFaces.push_back({2 * k, 2 * k + 1, 2 * k + 3, 2 * k + 2});
        } else {
            // The last side wraps back to the first pair: for n = 4 it is {6, 7, 1, 0}.
            sideFaces.push_back({2 * n - 2, 2 * n - 1, 1, 0});
        }
    }
    Face bottom, top;
    for (int k = 0; k < n; ++k) {
        bottom.push_back(2 * k);
        // The top cap walks the odd indices backwards; for n = 4: 7, 5, 3, 1.
        top.push_back(2 * (n - 1 - k) + 1);
    }
    sideFaces.push_back(std::move(bottom));
    sideFaces.push_back(std::move(top));
    init(std::move(verts), std::move(sideFaces), {}, boundingSphereRadius);
}

}  // namespace vaylo::physics
