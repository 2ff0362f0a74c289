/*
 * Tests a segment against boxes, convex hulls, cylinders and planes, and records hits through
 * _reportIntersection. operator[] picks the test for a shape kind, and every test reads direction,
 * so _updateDirection must run after from or to change. Box and convex faces are split into
 * triangles checked with pointInTriangle, and the ray's mode decides whether a hit calls the
 * callback, stops further checks, or is kept only if nearer.
 */
#include "app/physics/collision/ray.h"

#include <cmath>

#include "app/physics/rigid_body_shapes/box.h"
#include "app/physics/rigid_body_shapes/convex_polyhedron.h"

namespace vaylo::physics {

Ray::Test Ray::operator[](ShapeType type) const {
    switch (type) {
        case ShapeType::box:
            return &Ray::_intersectBox;
        case ShapeType::convex:
        case ShapeType::cylinder:
            return &Ray::_intersectConvex;
        case ShapeType::plane:
            return &Ray::_intersectPlane;
        default:
            return nullptr;
    }
}

void Ray::_updateDirection() {
    to.sub2(from, direction);
    direction.normalize();
}

void Ray::_intersectBox(Shape& shape, const Quat& quat, const Vec3& position, Body* body,
                        Shape* reportedShape, const ConvexOptions*) {
    auto& box = static_cast<Box&>(shape);
    // Options are dropped, so every face of the box's hull is tested.
    _intersectConvex(*box.convexPolyhedronRepresentation, quat, position, body, reportedShape,
                     nullptr);
}

void Ray::_intersectConvex(Shape& shape, const Quat& quat, const Vec3& position, Body* body,
                           Shape* reportedShape, const ConvexOptions* options) {
    const auto& hull = static_cast<const ConvexPolyhedron&>(shape);
    const double length = from.distanceTo(to);
    const std::size_t faceCount = options ? options->faceIndices.size() : hull.faces.size();
    for (std::size_t fi = 0; !result.stopRequested && fi < faceCount; ++fi) {
        const int f = options ? options->faceIndices[fi] : static_cast<int>(fi);
        const ConvexPolyhedron::Face& face = hull.faces[f];
        Vec3 normal, a, planePoint;
        quat.vmult(hull.faceNormals[f], normal);
        quat.vmult(hull.vertices[face[0]], a);
        a.add2(position, a);
        a.sub2(from, planePoint);
        const double d = direction.dot(normal);
        if (std::abs(d) < 0.0001) {
            continue;
        }
        // s is the distance along the unit direction to the face plane, normal · (a − from) /
        // (direction · normal); a negative s puts the plane behind from.
        const double s = normal.dot(planePoint) / d;
        if (s < 0.0) {
            continue;
        }
        Vec3 hit;
        from.addScaledVector(direction, hit, s);
        // Fans the face from its first vertex: a quad with vertices 0 to 3 gives triangles (0, 1,
        // 2) and (0, 2, 3).
        for (std::size_t i = 1; !result.stopRequested && i + 1 < face.size(); ++i) {
            Vec3 b, c;
            quat.vmult(hull.vertices[face[i]], b);
            b.add2(position, b);
            quat.vmult(hull.vertices[face[i + 1]], c);
            c.add2(position, c);
            const double distance = hit.distanceTo(from);
            if ((pointInTriangle(hit, a, b, c) || pointInTriangle(hit, b, a, c)) &&
                distance <= length) {
                _reportIntersection(normal, hit, reportedShape, body, f);
            }
        }
    }
}

void Ray::_intersectPlane(Shape&, const Quat& quat, const Vec3& position, Body* body,
                          Shape* reportedShape, const ConvexOptions*) {
    Vec3 normal;
    quat.vmult(Vec3(0, 0, 1), normal);
    Vec3 fromLocal, toLocal;
    from.sub2(position, fromLocal);
    to.sub2(position, toLocal);
    // a and b are the signed heights of the endpoints above the plane; a positive product puts
    // both on one side. For from (0, 0, 2), to (0, 0, −2) and the plane at the origin, a = 2 and b
    // = −2.
    const double a = fromLocal.dot(normal);
    const double b = toLocal.dot(normal);
    if (a * b > 0.0) {
        return;
    }
    if (from.distanceTo(to) < a) {
        return;
    }
    const double d = normal.dot(direction);
    if (std::abs(d) < 0.0001) {
        return;
    }
    // In that example d = −1 and t = −2 / −1 = 2, so the hit is the origin.
    const double t = -normal.dot(fromLocal) / d;
    Vec3 hit;
    from.addScaledVector(direction, hit, t);
    _reportIntersection(normal, hit, reportedShape, body, -1);
}

void Ray::_reportIntersection(const Vec3& normal, const Vec3& hitPoint, Shape* shape, Body* body,
                              int) {
    const double distance = from.distanceTo(hitPoint);
    switch (mode) {
        case RayMode::all:
            result.set(from, to, normal, hitPoint, shape, body, distance);
            result.hitFound = true;
            callback(result);
            break;
        case RayMode::any:
            result.hitFound = true;
            result.set(from, to, normal, hitPoint, shape, body, distance);
            // Ends the convex face loops after the first hit.
            result.stopRequested = true;
            break;
        case RayMode::closest:
            // hitDistance starts at −1, so the first hit is taken on hitFound alone.
            if (distance < result.hitDistance || !result.hitFound) {
                result.hitFound = true;
                result.set(from, to, normal, hitPoint, shape, body, distance);
            }
            break;
    }
}

bool Ray::pointInTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
    Vec3 e, f, g;
    c.sub2(a, e);
    b.sub2(a, f);
    p.sub2(a, g);
    const double ee = e.dot(e), ef = e.dot(f), eg = e.dot(g), ff = f.dot(f), fg = f.dot(g);
    // u and w are barycentric weights of c and b scaled by ee·ff − ef². For a = (0, 0, 0), b = (1,
    // 0, 0), c = (0, 1, 0) and p = (0.25, 0.25, 0): u = w = 0.25, and 0.5 < 1, so p is inside.
    const double u = ff * eg - ef * fg;
    const double w = ee * fg - ef * eg;
    return u >= 0.0 && w >= 0.0 && u + w < ee * ff - ef * ef;
}

}  // namespace vaylo::physics
