// Convex solids as the pose pipelines see them: the die and coin shapes, the launcher boxes. A
// hull keeps its corners and the directions a separating-axis test needs (face normals and edge
// directions, each once). Used to keep shown bodies out of each other and to measure how deep
// one cuts into another.
#pragma once

#include "app/tactile/die_kind.h"
#include "app/tactile/poses/pose_math.h"

#include <vector>

namespace vaylo::poses {

struct ConvexHull {
    std::vector<Vec3d> vertices;
    std::vector<Vec3d> faceAxes;  // unit, one per direction (opposite faces share one)
    std::vector<Vec3d> edgeAxes;  // unit, one per direction
    double radius = 0.0;          // of the sphere about the origin that holds every corner

    // The hull turned by orientation and moved to position.
    ConvexHull posed(const Vec3d& position, const Quatd& orientation) const;
    // Lowest y of the hull turned by orientation, relative to its centre.
    double lowestY(const Quatd& orientation) const;
};

// The collision shape of a die of kind at world scale.
ConvexHull dieHull(DieKind kind, double scale);
// A box with the given half extents, centred on the origin.
ConvexHull boxHull(const Vec3d& halfExtents);
// A flat cylinder about the local y axis, as a prism of `sides` sides.
ConvexHull discHull(double radius, double halfThickness, int sides);

// How far two posed hulls cut into each other: the smallest overlap along any separating axis
// candidate; 0 when they do not touch.
double penetrationDepth(const ConvexHull& a, const ConvexHull& b);
// The smallest push that separates two posed hulls: its depth (0 when they do not touch) and its
// unit direction, pointing from a's centre side towards b's.
struct Penetration {
    double depth = 0.0;
    Vec3d axis;
};
Penetration penetrationOf(const ConvexHull& a, const Vec3d& centreA, const ConvexHull& b,
                          const Vec3d& centreB);

// Gap between two posed hulls along the axis that separates them most (a lower bound of their
// distance, exact for faces that face each other); minus the penetration depth when they overlap.
double signedGap(const ConvexHull& a, const ConvexHull& b);
// The same with centres a and b, for hulls whose world spheres may be far apart (cheap reject).
double penetrationDepth(const ConvexHull& a, const Vec3d& centreA, const ConvexHull& b,
                        const Vec3d& centreB);

}  // namespace vaylo::poses
