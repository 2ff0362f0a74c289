/*
 * Builds convex solids in their own frame (a box from half extents, a disc as a prism, a die from
 * its shape's corners and faces), each keeping its corners, its unit face and edge directions with
 * parallel duplicates merged, and the radius of a sphere about its origin that holds every corner.
 * posed() turns and moves a hull into the world. The separating-axis tests then project both posed
 * corner sets onto every face axis and onto each cross of an edge axis of one with an edge axis of
 * the other. The overloads that take centres first compare distance with the summed radii and skip
 * the projections when the spheres are apart.
 */
#include "app/tactile/poses/convex_hull.h"

#include "app/tactile/plans/die_shape_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace vaylo::poses {

namespace {

// Axes that do not come out of normalizing at unit length are dropped, and so is any axis within
// 1e-6 of being parallel or antiparallel to one already kept, so opposite faces share one entry.
void addAxis(std::vector<Vec3d>& axes, Vec3d axis) {
    axis = axis.normalized();
    if (axis.dot(axis) < 0.5)
        return;
    for (const Vec3d& a : axes)
        if (std::abs(a.dot(axis)) > 1.0 - 1e-6)
            return;
    axes.push_back(axis);
}

// Each face's normal comes from its first three corners; faces of fewer than three indices are
// skipped. Edges wrap from the last corner back to the first through (k + 1) % n.
ConvexHull fromFaces(std::vector<Vec3d> vertices, const std::vector<std::vector<int>>& faces) {
    ConvexHull hull;
    hull.vertices = std::move(vertices);
    for (const auto& face : faces) {
        const auto n = face.size();
        if (n < 3)
            continue;
        const Vec3d& a = hull.vertices[static_cast<std::size_t>(face[0])];
        const Vec3d& b = hull.vertices[static_cast<std::size_t>(face[1])];
        const Vec3d& c = hull.vertices[static_cast<std::size_t>(face[2])];
        addAxis(hull.faceAxes, (b - a).cross(c - a));
        for (std::size_t k = 0; k < n; ++k) {
            const Vec3d& p = hull.vertices[static_cast<std::size_t>(face[k])];
            const Vec3d& q = hull.vertices[static_cast<std::size_t>(face[(k + 1) % n])];
            addAxis(hull.edgeAxes, q - p);
        }
    }
    // The radius is measured from the origin, so it bounds the hull only when the corners sit
    // about the shape's centre.
    for (const Vec3d& v : hull.vertices)
        hull.radius = std::max(hull.radius, v.length());
    return hull;
}

// With no vertices, lo stays at +infinity and hi at -infinity.
void project(const std::vector<Vec3d>& vertices, const Vec3d& axis, double& lo, double& hi) {
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    for (const Vec3d& v : vertices) {
        const double d = v.dot(axis);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
}

// Overlap along axis; <= 0 means the axis separates.
double overlapAlong(const ConvexHull& a, const ConvexHull& b, const Vec3d& axis) {
    double aLo, aHi, bLo, bHi;
    project(a.vertices, axis, aLo, aHi);
    project(b.vertices, axis, bLo, bHi);
    // Example: a spans [0, 2] and b spans [1, 3], so min(2 - 1, 3 - 0) gives an overlap of 1.
    return std::min(aHi - bLo, bHi - aLo);
}

}  // namespace

ConvexHull ConvexHull::posed(const Vec3d& position, const Quatd& orientation) const {
    ConvexHull out;
    out.radius = radius;
    out.vertices.reserve(vertices.size());
    for (const Vec3d& v : vertices)
        out.vertices.push_back(orientation.rotate(v) + position);
    out.faceAxes.reserve(faceAxes.size());
    for (const Vec3d& a : faceAxes)
        out.faceAxes.push_back(orientation.rotate(a));
    out.edgeAxes.reserve(edgeAxes.size());
    for (const Vec3d& a : edgeAxes)
        out.edgeAxes.push_back(orientation.rotate(a));
    return out;
}

// Relative to the centre, so a caller adds the centre's height to find the world floor contact.
double ConvexHull::lowestY(const Quatd& orientation) const {
    double lowest = std::numeric_limits<double>::infinity();
    for (const Vec3d& v : vertices)
        lowest = std::min(lowest, orientation.rotate(v).y);
    return lowest;
}

ConvexHull dieHull(DieKind kind, double scale) {
    const DieShapeData shape = dieShapeData(kind, scale);
    if (shape.type == DieShapeData::Type::box)
        return boxHull({shape.halfExtent, shape.halfExtent, shape.halfExtent});
    std::vector<Vec3d> vertices;
    vertices.reserve(shape.vertices.size());
    for (const auto& v : shape.vertices)
        vertices.push_back(toD(v));
    return fromFaces(std::move(vertices), shape.faces);
}

ConvexHull boxHull(const Vec3d& h) {
    std::vector<Vec3d> vertices;
    for (int i = 0; i < 8; ++i)
        vertices.push_back({i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z});
    ConvexHull hull;
    hull.vertices = std::move(vertices);
    hull.faceAxes = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // A box's edges run along its face normals, so the same three axes serve for both.
    hull.edgeAxes = hull.faceAxes;
    hull.radius = h.length();
    return hull;
}

// Each side contributes a top and a bottom corner at the same rim point. The side's normal points
// at the midpoint of its rim edge. With an even number of sides, opposite normals merge; four
// sides, for example, give two side axes plus y.
ConvexHull discHull(double radius, double halfThickness, int sides) {
    ConvexHull hull;
    hull.faceAxes.push_back({0, 1, 0});
    hull.edgeAxes.push_back({0, 1, 0});
    for (int i = 0; i < sides; ++i) {
        const double a = 2.0 * std::numbers::pi * i / sides;
        const double b = 2.0 * std::numbers::pi * (i + 1) / sides;
        const Vec3d p{radius * std::cos(a), 0, radius * std::sin(a)};
        const Vec3d q{radius * std::cos(b), 0, radius * std::sin(b)};
        hull.vertices.push_back({p.x, halfThickness, p.z});
        hull.vertices.push_back({p.x, -halfThickness, p.z});
        addAxis(hull.faceAxes, (p + q) * 0.5);
        addAxis(hull.edgeAxes, q - p);
    }
    // For the coin constants 0.47 and 0.084, this comes to about 0.477.
    hull.radius = std::sqrt(radius * radius + halfThickness * halfThickness);
    return hull;
}

double penetrationDepth(const ConvexHull& a, const ConvexHull& b) {
    double depth = std::numeric_limits<double>::infinity();
    // Stops at the first axis with no overlap and returns 0; depth keeps the smallest overlap
    // seen.
    const auto test = [&](const Vec3d& axis) {
        depth = std::min(depth, overlapAlong(a, b, axis));
        return depth > 0.0;
    };
    for (const Vec3d& axis : a.faceAxes)
        if (!test(axis))
            return 0.0;
    for (const Vec3d& axis : b.faceAxes)
        if (!test(axis))
            return 0.0;
    for (const Vec3d& ea : a.edgeAxes) {
        for (const Vec3d& eb : b.edgeAxes) {
            const Vec3d axis = ea.cross(eb);
            const double len = axis.length();
            // Near-parallel edge pairs give no usable cross product and are skipped.
            if (len < 1e-6)
                continue;
            if (!test(axis * (1.0 / len)))
                return 0.0;
        }
    }
    // Hulls with no axes leave depth infinite, which reports 0.
    return std::isfinite(depth) ? std::max(depth, 0.0) : 0.0;
}

Penetration penetrationOf(const ConvexHull& a, const Vec3d& centreA, const ConvexHull& b,
                          const Vec3d& centreB) {
    Penetration result;
    // Spheres that cannot touch report depth 0 with a default axis.
    if ((centreA - centreB).length() >= a.radius + b.radius)
        return result;
    double depth = std::numeric_limits<double>::infinity();
    Vec3d best;
    const auto test = [&](const Vec3d& axis) {
        const double overlap = overlapAlong(a, b, axis);
        if (overlap < depth) {
            depth = overlap;
            best = axis;
        }
        return overlap > 0.0;
    };
    for (const Vec3d& axis : a.faceAxes)
        if (!test(axis))
            return result;
    for (const Vec3d& axis : b.faceAxes)
        if (!test(axis))
            return result;
    for (const Vec3d& ea : a.edgeAxes) {
        for (const Vec3d& eb : b.edgeAxes) {
            const Vec3d axis = ea.cross(eb);
            const double len = axis.length();
            if (len >= 1e-6 && !test(axis * (1.0 / len)))
                return result;
        }
    }
    if (!std::isfinite(depth))
        return result;
    result.depth = depth;
    // The axis is flipped to point from a's centre towards b's, so moving a along -axis and b
    // along +axis separates them.
    result.axis = best.dot(centreB - centreA) < 0.0 ? best * -1.0 : best;
    return result;
}

double signedGap(const ConvexHull& a, const ConvexHull& b) {
    double best = -std::numeric_limits<double>::infinity();
    double depth = std::numeric_limits<double>::infinity();
    // Every axis is tested without an early exit. best holds the largest gap (the negated overlap)
    // and depth holds the smallest overlap.
    const auto test = [&](const Vec3d& axis) {
        const double overlap = overlapAlong(a, b, axis);
        best = std::max(best, -overlap);
        depth = std::min(depth, overlap);
    };
    for (const Vec3d& axis : a.faceAxes)
        test(axis);
    for (const Vec3d& axis : b.faceAxes)
        test(axis);
    for (const Vec3d& ea : a.edgeAxes) {
        for (const Vec3d& eb : b.edgeAxes) {
            const Vec3d axis = ea.cross(eb);
            const double len = axis.length();
            if (len >= 1e-6)
                test(axis * (1.0 / len));
        }
    }
    // If any axis separates, the widest gap is returned. Otherwise the result is minus the
    // shallowest overlap: for example, overlaps of 0.3 and 0.1 give -0.1.
    return best > 0.0 ? best : -std::max(depth, 0.0);
}

double penetrationDepth(const ConvexHull& a, const Vec3d& centreA, const ConvexHull& b,
                        const Vec3d& centreB) {
    if ((centreA - centreB).length() >= a.radius + b.radius)
        return 0.0;
    return penetrationDepth(a, b);
}

}  // namespace vaylo::poses
