/*
 * Convex hull given by vertices and faces, together with data derived from them. init stores the
 * geometry, derives outward face normals when none are given and collects edge directions.
 * buildAdjacency then adds a half vertex set for point-symmetric hulls, face neighbours and flags
 * for directions repeated up to sign. Through computeInnerBounds it also finds an inner ball
 * radius and tests for a centred box. World vertices and normals are cached apart from the local
 * data and stay stale until computeWorldVertices and computeWorldFaceNormals run for a pose.
 * clearOfBall and boxSupport depend on the centred-box test.
 */
#include "app/physics/rigid_body_shapes/convex_polyhedron.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "app/physics/utils/engine_logger.h"

namespace vaylo::physics {

namespace {

bool exactRepeat(const Vec3& a, const Vec3& b) {
    // Under float ==, a signed zero matches either sign, so (0,0,1) and (0,0,−1) repeat.
    return a == b || (a.x == -b.x && a.y == -b.y && a.z == -b.z);
}

}  // namespace

ConvexPolyhedron::ConvexPolyhedron(std::vector<Vec3> vertices, std::vector<Face> faces,
                                   std::vector<Vec3> normals, ShapeType type)
    : Shape(type) {
    init(std::move(vertices), std::move(faces), std::move(normals));
}

void ConvexPolyhedron::init(std::vector<Vec3> newVertices, std::vector<Face> newFaces,
                            std::vector<Vec3> normals, std::optional<double> radius) {
    // Faces must be stored before computeNormals and computeEdges read them. computeEdges must run
    // before buildAdjacency flags repeated edges.
    vertices = std::move(newVertices);
    faceNormals = std::move(normals);
    faces = std::move(newFaces);
    // Given normals are kept as passed, without normalising; computeInnerBounds divides by their
    // length.
    if (faceNormals.empty()) {
        computeNormals();
    }
    if (radius) {
        boundingSphereRadius = *radius;
    } else {
        updateBoundingSphereRadius();
    }
    // The cached world data is dropped and marked stale, so computeWorldVertices and
    // computeWorldFaceNormals must run again before it is read.
    worldVertices.clear();
    worldFaceNormals.clear();
    worldVerticesNeedsUpdate = true;
    worldFaceNormalsNeedsUpdate = true;
    uniqueEdges.clear();
    computeEdges();
    buildAdjacency();
}

Vec3& ConvexPolyhedron::computeNormal(const Vec3& va, const Vec3& vb, const Vec3& vc,
                                      Vec3& target) {
    Vec3 ab, cb;
    vb.sub2(va, ab);
    vc.sub2(vb, cb);
    // For vertices listed counter-clockwise around the outward normal, (c − b) × (b − a) points
    // inward, so computeNormals negates the result. Collinear points give a zero vector that is
    // left as is.
    cb.cross2(ab, target);
    if (!target.isZero()) {
        target.normalize();
    }
    return target;
}

Vec3& ConvexPolyhedron::getFaceNormal(int i, Vec3& target) const {
    const Face& f = faces[i];
    return computeNormal(vertices[f[0]], vertices[f[1]], vertices[f[2]], target);
}

void ConvexPolyhedron::computeNormals() {
    faceNormals.resize(faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i) {
        Vec3& n = faceNormals[i];
        getFaceNormal(static_cast<int>(i), n);
        n.negate();
        const Vec3& v = vertices[faces[i][0]];
        // A normal facing the origin side of its own face points to clockwise winding when the
        // origin lies inside. The normal is kept either way, and nothing is logged without a
        // current logger.
        if (n.dot(v) < 0.0) {
            if (EngineLogger* logger = EngineLogger::current()) {
                logger->warning(".faceNormals[" + std::to_string(i) + "] = Vector3(" +
                                n.toString() +
                                ") looks like it points into the shape? The vertices follow. "
                                "Make sure they are ordered CCW around the normal, using the "
                                "right hand rule.");
            }
        }
    }
}

void ConvexPolyhedron::computeEdges() {
    uniqueEdges.clear();
    for (const Face& face : faces) {
        const std::size_t n = face.size();
        for (std::size_t j = 0; j < n; ++j) {
            Vec3 e;
            // Directed edges are normalised and kept only if no stored edge lies within 1e-6 on
            // every component. Opposite directions both survive, so a box yields ±x, ±y and ±z,
            // six entries.
            vertices[face[j]].sub2(vertices[face[(j + 1) % n]], e);
            e.normalize();
            const bool seen = std::any_of(uniqueEdges.begin(), uniqueEdges.end(),
                                          [&](const Vec3& u) { return u.almostEquals(e); });
            if (!seen) {
                uniqueEdges.push_back(e);
            }
        }
    }
}

void ConvexPolyhedron::buildAdjacency() {
    // Pair each vertex with its exact negation; a hull with an unpaired vertex keeps them all.
    std::vector<int> half;
    std::vector<char> paired(vertices.size(), 0);
    // Each vertex must meet a later, unpaired, non-zero exact negation. The first vertex without
    // one ends the search with the flag false. The box vertices pair 0–6, 1–7, 2–4 and 3–5, which
    // keeps 0 to 3.
    m_symmetric = !vertices.empty();
    for (std::size_t i = 0; i < vertices.size() && m_symmetric; ++i) {
        if (paired[i]) {
            continue;
        }
        const Vec3& v = vertices[i];
        bool found = false;
        for (std::size_t k = i + 1; k < vertices.size(); ++k) {
            const Vec3& w = vertices[k];
            if (!paired[k] && w.x == -v.x && w.y == -v.y && w.z == -v.z && !v.isZero()) {
                paired[i] = paired[k] = 1;
                half.push_back(static_cast<int>(i));
                found = true;
                break;
            }
        }
        m_symmetric = found;
    }
    m_vx.clear();
    m_vy.clear();
    m_vz.clear();
    // Coordinates go into three separate arrays. A symmetric hull stores one vertex of each pair,
    // since the other is its negation.
    auto addVertex = [this](const Vec3& v) {
        m_vx.push_back(v.x);
        m_vy.push_back(v.y);
        m_vz.push_back(v.z);
    };
    if (m_symmetric) {
        for (int i : half) {
            addVertex(vertices[i]);
        }
    } else {
        for (const Vec3& v : vertices) {
            addVertex(v);
        }
    }
    const std::size_t faceCount = faces.size();
    m_edgeConnectedFaces.assign(faceCount, {});
    for (std::size_t i = 0; i < faceCount; ++i) {
        const Face& face = faces[i];
        const std::size_t n = face.size();
        // Two faces are neighbours when they share an edge in either direction. All pairs are
        // compared, so the cost grows with the square of the face count. A box face gets four
        // neighbours: every face except itself and its opposite.
        for (std::size_t k = 0; k < faceCount; ++k) {
            if (k == i) {
                continue;
            }
            const Face& other = faces[k];
            const std::size_t m = other.size();
            bool sharesEdge = false;
            for (std::size_t a = 0; a < n && !sharesEdge; ++a) {
                const int v0 = face[a];
                const int v1 = face[(a + 1) % n];
                for (std::size_t b = 0; b < m; ++b) {
                    const int w0 = other[b];
                    const int w1 = other[(b + 1) % m];
                    if ((v0 == w0 && v1 == w1) || (v0 == w1 && v1 == w0)) {
                        sharesEdge = true;
                        break;
                    }
                }
            }
            if (sharesEdge) {
                m_edgeConnectedFaces[i].push_back(static_cast<int>(k));
            }
        }
    }
    // A normal that repeats an earlier one up to sign is flagged, so only the first of each ± pair
    // stays unflagged. For a box, faces 1, 3 and 5 (+z, +y, +x) are flagged.
    m_repeatedFaceNormal.assign(faceNormals.size(), 0);
    for (std::size_t i = 0; i < faceNormals.size(); ++i) {
        for (std::size_t k = 0; k < i; ++k) {
            if (exactRepeat(faceNormals[i], faceNormals[k])) {
                m_repeatedFaceNormal[i] = 1;
                break;
            }
        }
    }
    // Edges follow the same rule, so the box's six edge directions leave three unflagged.
    m_repeatedEdge.assign(uniqueEdges.size(), 0);
    for (std::size_t i = 0; i < uniqueEdges.size(); ++i) {
        for (std::size_t k = 0; k < i; ++k) {
            if (exactRepeat(uniqueEdges[i], uniqueEdges[k])) {
                m_repeatedEdge[i] = 1;
                break;
            }
        }
    }
    computeInnerBounds();
}

void ConvexPolyhedron::computeInnerBounds() {
    constexpr double kNone = -std::numeric_limits<double>::infinity();
    // The ball about the origin: the nearest face plane, measured at every vertex of the face
    // so that a slightly uneven face counts at its lowest, and kept a hair inside (float data
    // leaves faces uneven by far less).
    double nearest = std::numeric_limits<double>::infinity();
    // The distance from the origin to a face plane is n·v/|n|, taken at every vertex of the face.
    // For example, half extents (1,2,3) give nearest 1 and an inner radius of 0.99999. A zero or
    // NaN normal length gives no bound.
    for (std::size_t i = 0; i < faces.size() && i < faceNormals.size(); ++i) {
        const double length = faceNormals[i].length();
        if (!(length > 0.0)) {
            nearest = kNone;
            break;
        }
        for (const int index : faces[i]) {
            nearest = std::min(nearest, faceNormals[i].dot(vertices[index]) / length);
        }
    }
    // No faces, or an origin outside or on a face plane (nearest ≤ 0), also gives no bound, stored
    // as −∞.
    m_innerRadius = faces.empty() || !(nearest > 0.0) ? kNone : (1.0 - 1e-5) * nearest;
    // The face list describes the hull; if a direction finds the vertices short of the ball
    // (faces missing or turned inwards), there is no bound.
    if (m_innerRadius > 0.0) {
        auto supportBelowBall = [this](const Vec3& m) {
            double max = -std::numeric_limits<double>::infinity();
            for (const Vec3& v : vertices) {
                max = std::max(max, v.dot(m));
            }
            return max < m_innerRadius * m.length();
        };
        bool valid = true;
        for (const Vec3& n : faceNormals) {
            valid = valid && !supportBelowBall(n);
        }
        // Besides the face normals, the 26 non-zero directions with components in {−1,0,1} are
        // tried. Code 0 is (−1,−1,−1), code 26 is (1,1,1), and code 13, the zero vector, is
        // skipped.
        for (int code = 0; code < 27 && valid; ++code) {
            const Vec3 m(code % 3 - 1, code / 3 % 3 - 1, code / 9 - 1);
            valid = m.isZero() || !supportBelowBall(m);
        }
        if (!valid) {
            m_innerRadius = kNone;
        }
    }
    // A box centred on its origin: eight vertices at every sign combination of one extent.
    m_centredBox = false;
    if (vertices.size() == 8) {
        const double hx = std::abs(vertices[0].x), hy = std::abs(vertices[0].y),
                     hz = std::abs(vertices[0].z);
        // Each vertex sets the bit of its sign octant, so 0xff means all eight octants appear once
        // each. A zero extent or a duplicate vertex fails the test.
        unsigned corners = 0;
        bool onBox = hx > 0.0 && hy > 0.0 && hz > 0.0;
        for (const Vec3& v : vertices) {
            onBox = onBox && std::abs(v.x) == hx && std::abs(v.y) == hy && std::abs(v.z) == hz;
            corners |= 1u << ((v.x > 0 ? 1 : 0) | (v.y > 0 ? 2 : 0) | (v.z > 0 ? 4 : 0));
        }
        if (onBox && corners == 0xffu) {
            m_centredBox = true;
            m_boxHalf[0] = hx;
            m_boxHalf[1] = hy;
            m_boxHalf[2] = hz;
        }
    }
}

bool ConvexPolyhedron::clearOfBall(const Vec3& position, const Quat& quaternion, const Vec3& centre,
                                   double radius) const {
    // Only a centred box can be proven clear. false means not proven clear, not that the two
    // touch.
    if (!m_centredBox) {
        return false;
    }
    // This is the same inverse as in Transform::vectorToLocalFrame; it takes the ball centre into
    // the box's frame.
    const Quat inverse(quaternion.x, quaternion.y, quaternion.z, -double(quaternion.w));
    const Vec3 offset(double(centre.x) - double(position.x), double(centre.y) - double(position.y),
                      double(centre.z) - double(position.z));
    Vec3 local;
    if (isIdentity(inverse)) {
        local = offset;
    } else {
        inverse.vmult(offset, local);
    }
    const double reach[3] = {m_boxHalf[0] + radius, m_boxHalf[1] + radius, m_boxHalf[2] + radius};
    const double along[3] = {std::abs(double(local.x)), std::abs(double(local.y)),
                             std::abs(double(local.z))};
    // Separation along any one local axis is enough, and the margin grows with the sizes involved.
    // For example, with half extents 1, an identity pose and radius 1, a centre at (3,0,0) gives 3
    // > 2 + 6.7e-5, which is clear, while (2,0,0) is not. A ball beyond an edge or corner but
    // within every axis reach is reported not clear.
    const double margin = 1e-5 * (1.0 + offset.length() + boundingSphereRadius + radius);
    for (int k = 0; k < 3; ++k) {
        if (along[k] > reach[k] + margin) {
            return true;
        }
    }
    return false;
}

double ConvexPolyhedron::boxSupport(const Vec3& worldAxis, const Quat* inverse) const {
    Vec3 m;
    if (!inverse) {
        m = worldAxis;
    } else {
        inverse->vmult(worldAxis, m);
    }
    // The support is Σ half·|component|. For example, half extents (1,2,3) along (1,−1,0) give 3.
    // A null inverse means the axis is already local. m_boxHalf is filled only for a centred box.
    return m_boxHalf[0] * std::abs(double(m.x)) + m_boxHalf[1] * std::abs(double(m.y)) +
           m_boxHalf[2] * std::abs(double(m.z));
}

void ConvexPolyhedron::updateBoundingSphereRadius() {
    // The radius is the largest vertex distance from the origin, or 0 with no vertices.
    double max2 = 0.0;
    for (const Vec3& v : vertices) {
        max2 = std::max(max2, v.lengthSquared());
    }
    boundingSphereRadius = std::sqrt(max2);
}

double ConvexPolyhedron::getPlaneConstantOfFace(int i) const {
    // The plane is n·x + d = 0 through the face's first vertex. For example, normal (1,0,0)
    // through x = 2 gives d = −2.
    return -faceNormals[i].dot(vertices[faces[i][0]]);
}

void ConvexPolyhedron::computeWorldVertices(const Vec3& position, const Quat& quaternion) {
    // The cache only grows, so entries beyond vertices.size() can remain from a larger hull.
    if (worldVertices.size() < vertices.size()) {
        worldVertices.resize(vertices.size());
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        quaternion.vmult(vertices[i], worldVertices[i]);
        worldVertices[i].add2(position, worldVertices[i]);
    }
    worldVerticesNeedsUpdate = false;
}

void ConvexPolyhedron::computeWorldFaceNormals(const Quat& quaternion) {
    if (worldFaceNormals.size() < faceNormals.size()) {
        worldFaceNormals.resize(faceNormals.size());
    }
    for (std::size_t i = 0; i < faceNormals.size(); ++i) {
        // Normals are directions, so they are rotated but not translated.
        quaternion.vmult(faceNormals[i], worldFaceNormals[i]);
    }
    worldFaceNormalsNeedsUpdate = false;
}

Vec3& ConvexPolyhedron::getAveragePointLocal(Vec3& target) const {
    for (const Vec3& v : vertices) {
        // The loop sums into target, which must hold zero on entry; pointIsInside passes a fresh
        // zero vector.
        target.add2(v, target);
    }
    target.scale2(target, 1.0 / static_cast<double>(vertices.size()));
    return target;
}

bool ConvexPolyhedron::pointIsInside(const Vec3& point) const {
    Vec3 avg;
    getAveragePointLocal(avg);
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const Vec3& n = faceNormals[i];
        const Vec3& a = vertices[faces[i][0]];
        Vec3 toPoint, toAvg;
        point.sub2(a, toPoint);
        avg.sub2(a, toAvg);
        const double r1 = n.dot(toPoint);
        const double r2 = n.dot(toAvg);
        // The point, in the local frame, must lie on the same side of every face plane as the
        // vertex average, whichever way the normals face. A point on a plane (r1 = 0) counts as
        // inside.
        if ((r1 < 0.0 && r2 > 0.0) || (r2 < 0.0 && r1 > 0.0)) {
            return false;
        }
    }
    return true;
}

void ConvexPolyhedron::calculateWorldAABB(const Vec3& position, const Quat& quaternion, Vec3& min,
                                          Vec3& max) {
    Vec3 v;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        quaternion.vmult(vertices[i], v);
        v.add2(position, v);
        // With no vertices, min and max are left unchanged.
        if (i == 0) {
            min = v;
            max = v;
            continue;
        }
        min.x = std::min(min.x, v.x), max.x = std::max(max.x, v.x);
        min.y = std::min(min.y, v.y), max.y = std::max(max.y, v.y);
        min.z = std::min(min.z, v.z), max.z = std::max(max.z, v.z);
    }
}

}  // namespace vaylo::physics
