#include "app/physics/rigid_body_shapes/convex_polyhedron.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <limits>
#include <string>

#include "app/physics/math/transform.h"
#include "app/physics/rigid_body_shapes/polygon.h"
#include "app/physics/utils/engine_logger.h"

namespace vaylo::physics {

namespace {

// The inverse of the identity orientation: (0, 0, 0, −1) (or its negation).
bool isIdentity(const Quat& q) {
    return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && (q.w == 1.0f || q.w == -1.0f);
}

bool exactRepeat(const Vec3& a, const Vec3& b) {
    return a == b || (a.x == -b.x && a.y == -b.y && a.z == -b.z);
}

// Clipping works in per-thread buffers so that a step allocates nothing once they have grown.
struct ClipBuffers {
    std::vector<Vec3> worldVertsB;
    std::vector<Vec3> in;
    std::vector<Vec3> out;
    std::vector<Vec3> rotatedEdgesB;
    std::vector<char> columnSkipped;
};

ClipBuffers& clipBuffers() {
    thread_local ClipBuffers buffers;
    return buffers;
}

}  // namespace

ConvexPolyhedron::ConvexPolyhedron(std::vector<Vec3> vertices, std::vector<Face> faces,
                                   std::vector<Vec3> normals, ShapeType type)
    : Shape(type) {
    init(std::move(vertices), std::move(faces), std::move(normals));
}

void ConvexPolyhedron::init(std::vector<Vec3> newVertices, std::vector<Face> newFaces,
                            std::vector<Vec3> normals, std::optional<double> radius) {
    vertices = std::move(newVertices);
    faceNormals = std::move(normals);
    faces = std::move(newFaces);
    if (faceNormals.empty()) {
        computeNormals();
    }
    if (radius) {
        boundingSphereRadius = *radius;
    } else {
        updateBoundingSphereRadius();
    }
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
    m_repeatedFaceNormal.assign(faceNormals.size(), 0);
    for (std::size_t i = 0; i < faceNormals.size(); ++i) {
        for (std::size_t k = 0; k < i; ++k) {
            if (exactRepeat(faceNormals[i], faceNormals[k])) {
                m_repeatedFaceNormal[i] = 1;
                break;
            }
        }
    }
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
    if (!m_centredBox) {
        return false;
    }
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
    return m_boxHalf[0] * std::abs(double(m.x)) + m_boxHalf[1] * std::abs(double(m.y)) +
           m_boxHalf[2] * std::abs(double(m.z));
}

void ConvexPolyhedron::updateBoundingSphereRadius() {
    double max2 = 0.0;
    for (const Vec3& v : vertices) {
        max2 = std::max(max2, v.lengthSquared());
    }
    boundingSphereRadius = std::sqrt(max2);
}

double ConvexPolyhedron::getPlaneConstantOfFace(int i) const {
    return -faceNormals[i].dot(vertices[faces[i][0]]);
}

void ConvexPolyhedron::computeWorldVertices(const Vec3& position, const Quat& quaternion) {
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
        quaternion.vmult(faceNormals[i], worldFaceNormals[i]);
    }
    worldFaceNormalsNeedsUpdate = false;
}

Vec3& ConvexPolyhedron::getAveragePointLocal(Vec3& target) const {
    for (const Vec3& v : vertices) {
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

[[gnu::always_inline]] inline void ConvexPolyhedron::projectLocal(
    const Vec3& localAxis, double add, std::array<double, 2>& result) const {
    const double ax = localAxis.x, ay = localAxis.y, az = localAxis.z;
    if (m_centredBox) {
        // The corner whose signs match the axis: each of its products is the largest of its
        // term, and rounded addition keeps that order, so its projection is the loop's maximum
        // bit for bit (and the opposite corner's is the exact negation).
        double max =
            m_boxHalf[0] * std::abs(ax) + m_boxHalf[1] * std::abs(ay) + m_boxHalf[2] * std::abs(az);
        double min = -max;
        max -= add;
        min -= add;
        result[0] = max;
        result[1] = min;
        return;
    }
    const std::size_t n = m_vx.size();
    const double* xs = m_vx.data();
    const double* ys = m_vy.data();
    const double* zs = m_vz.data();
    double max = xs[0] * ax + ys[0] * ay + zs[0] * az;
    double min = max;
    std::size_t i = 1;
#if defined(__SSE2__)
    // Two vertices per instruction; each dot product keeps the scalar order of operations and
    // maximum and minimum are exact, so the result equals the scalar loop's.
    if (n >= 3) {
        const __m128d vax = _mm_set1_pd(ax), vay = _mm_set1_pd(ay), vaz = _mm_set1_pd(az);
        __m128d vmax = _mm_set1_pd(max), vmin = vmax;
        for (; i + 1 < n; i += 2) {
            const __m128d p = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_loadu_pd(xs + i), vax),
                                                    _mm_mul_pd(_mm_loadu_pd(ys + i), vay)),
                                         _mm_mul_pd(_mm_loadu_pd(zs + i), vaz));
            vmax = _mm_max_pd(p, vmax);
            vmin = _mm_min_pd(p, vmin);
        }
        double hi[2], lo[2];
        _mm_storeu_pd(hi, vmax);
        _mm_storeu_pd(lo, vmin);
        max = hi[0] > hi[1] ? hi[0] : hi[1];
        min = lo[0] < lo[1] ? lo[0] : lo[1];
    }
#endif
    for (; i < n; ++i) {
        const double p = xs[i] * ax + ys[i] * ay + zs[i] * az;
        if (p > max) {
            max = p;
        }
        if (p < min) {
            min = p;
        }
    }
    if (m_symmetric) {
        // The other half projects to −p exactly.
        max = max > -min ? max : -min;
        min = -max;
    }
    max -= add;
    min -= add;
    if (min > max) {
        std::swap(min, max);
    }
    result[0] = max;
    result[1] = min;
}

void ConvexPolyhedron::project(const ConvexPolyhedron& hull, const Vec3& axis, const Vec3& position,
                               const Quat& quaternion, std::array<double, 2>& result) {
    Vec3 localAxis, localOrigin;
    Transform::vectorToLocalFrame(quaternion, axis, localAxis);
    Transform::pointToLocalFrame(position, quaternion, Vec3(), localOrigin);
    hull.projectLocal(localAxis, localOrigin.dot(localAxis), result);
}

std::optional<double> ConvexPolyhedron::testSepAxis(const Vec3& axis, const ConvexPolyhedron& hullB,
                                                    const Vec3& posA, const Quat& quatA,
                                                    const Vec3& posB, const Quat& quatB) const {
    std::array<double, 2> a{}, b{};
    project(*this, axis, posA, quatA, a);
    project(hullB, axis, posB, quatB, b);
    const double maxA = a[0], minA = a[1], maxB = b[0], minB = b[1];
    if (maxA < minB || maxB < minA) {
        return std::nullopt;
    }
    const double d0 = maxA - minB;
    const double d1 = maxB - minA;
    return d0 < d1 ? d0 : d1;
}

// testSepAxis with the parts that do not depend on the axis computed once per pair.
[[gnu::always_inline]] inline std::optional<double> ConvexPolyhedron::overlapOnAxis(
    const Vec3& axis, const ConvexPolyhedron& hullB, const Quat* inverseA, const Vec3& originA,
    const Quat* inverseB, const Vec3& originB) const {
    std::array<double, 2> a{}, b{};
    Vec3 localAxis;
    // Rotating by the identity returns the vector itself (up to the sign of zero components,
    // which changes no projection), so static hulls at rest orientation (null) skip the
    // rotation.
    if (!inverseA) {
        localAxis = axis;
    } else {
        inverseA->vmult(axis, localAxis);
    }
    projectLocal(localAxis, originA.dot(localAxis), a);
    if (!inverseB) {
        localAxis = axis;
    } else {
        inverseB->vmult(axis, localAxis);
    }
    hullB.projectLocal(localAxis, originB.dot(localAxis), b);
    const double maxA = a[0], minA = a[1], maxB = b[0], minB = b[1];
    if (maxA < minB || maxB < minA) {
        return std::nullopt;
    }
    const double d0 = maxA - minB;
    const double d1 = maxB - minA;
    return d0 < d1 ? d0 : d1;
}

bool ConvexPolyhedron::findSeparatingAxis(const ConvexPolyhedron& hullB, const Vec3& posA,
                                          const Quat& quatA, const Vec3& posB, const Quat& quatB,
                                          Vec3& target, int* separatingHint) const {
    double dmin = std::numeric_limits<double>::infinity();
    const Quat inverseA(quatA.x, quatA.y, quatA.z, -double(quatA.w));
    const Quat inverseB(quatB.x, quatB.y, quatB.z, -double(quatB.w));
    // The inverse orientations, or null for a hull at rest orientation.
    const Quat* rotationA = isIdentity(inverseA) ? nullptr : &inverseA;
    const Quat* rotationB = isIdentity(inverseB) ? nullptr : &inverseB;
    Vec3 originA, originB;
    Transform::pointToLocalFrame(posA, quatA, Vec3(), originA);
    Transform::pointToLocalFrame(posB, quatB, Vec3(), originB);
    const int facesA = static_cast<int>(faceNormals.size());
    const int facesB = static_cast<int>(hullB.faceNormals.size());
    const int edgesCountB = static_cast<int>(hullB.uniqueEdges.size());

    // Candidate k, computed exactly as the passes below compute it; false when the candidate
    // is one the passes skip.
    auto candidate = [&](int k, Vec3& axis) {
        if (k < facesA) {
            if (m_repeatedFaceNormal[k]) {
                return false;
            }
            quatA.vmult(faceNormals[k], axis);
            return true;
        }
        k -= facesA;
        if (k < facesB) {
            if (hullB.m_repeatedFaceNormal[k]) {
                return false;
            }
            quatB.vmult(hullB.faceNormals[k], axis);
            return true;
        }
        k -= facesB;
        const int i = k / edgesCountB, j = k % edgesCountB;
        if (i >= static_cast<int>(uniqueEdges.size()) || m_repeatedEdge[i] ||
            hullB.m_repeatedEdge[j]) {
            return false;
        }
        Vec3 a, b;
        quatA.vmult(uniqueEdges[i], a);
        quatB.vmult(hullB.uniqueEdges[j], b);
        a.cross2(b, axis);
        if (std::abs(axis.x) <= 1e-6 && std::abs(axis.y) <= 1e-6 && std::abs(axis.z) <= 1e-6) {
            return false;
        }
        axis.normalize();
        return true;
    };
    Vec3 n;
    // Least overlap known before the pass: last step's axis of least overlap, measured now.
    double knownOverlap = std::numeric_limits<double>::infinity();
    if (separatingHint && *separatingHint >= 0) {
        if (candidate(*separatingHint, n) &&
            !overlapOnAxis(n, hullB, rotationA, originA, rotationB, originB)) {
            return false;
        }
    } else if (separatingHint && *separatingHint <= -2) {
        const int k = -2 - *separatingHint;
        if (candidate(k, n)) {
            const auto d = overlapOnAxis(n, hullB, rotationA, originA, rotationB, originB);
            if (!d) {
                *separatingHint = k;
                return false;
            }
            knownOverlap = *d;
        }
    }
    auto separatedAt = [&](int k) {
        if (separatingHint) {
            *separatingHint = k;
        }
        return false;
    };

    // An axis may be skipped when its overlap provably exceeds one already known: it can
    // neither separate the hulls nor be the axis of least overlap. Each hull's support along
    // the axis is at least its inner bound, so along an axis c the overlap is at least
    // (supportA + supportB − |(posA − posB) · c|) / |c|. The margin covers the rounding of
    // the measured overlaps (unit axes stored in floats, quaternions a hair off unit length)
    // many times over.
    const double dx = double(posA.x) - double(posB.x), dy = double(posA.y) - double(posB.y),
                 dz = double(posA.z) - double(posB.z);
    const double margin = 1e-6 * (1.0 + posA.length() + posB.length() + boundingSphereRadius +
                                  hullB.boundingSphereRadius);
    // With the balls' radii r and the boxes' supports b(c) the test reads
    // b(c) − |Δ · c| > (known + margin − r)·|c|, decided without a square root.
    const bool boundedA = m_centredBox || m_innerRadius > 0.0;
    const bool boundedB = hullB.m_centredBox || hullB.m_innerRadius > 0.0;
    const double ballRadii =
        (m_centredBox ? 0.0 : m_innerRadius) + (hullB.m_centredBox ? 0.0 : hullB.m_innerRadius);
    // x > k·|c| with k = known + margin − ball radii, squared on the side where both sides
    // have one sign.
    auto exceeds = [&](double x, double known, double lengthSquared) {
        const double k = known + margin - ballRadii;
        const double kk = k * k * lengthSquared;
        if (k <= 0.0) {
            return x > 0.0 || x * x < kk;
        }
        return x > 0.0 && x * x > kk;
    };
    auto provablyLarger = [&](const Vec3& c, double known) {
        if (!boundedA || !boundedB || !(known < std::numeric_limits<double>::infinity())) {
            return false;
        }
        double x = -std::abs(dx * double(c.x) + dy * double(c.y) + dz * double(c.z));
        if (m_centredBox) {
            x += boxSupport(c, rotationA);
        }
        if (hullB.m_centredBox) {
            x += hullB.boxSupport(c, rotationB);
        }
        return exceeds(x, known, c.lengthSquared());
    };
    int targetIndex = -1;
    auto consider = [&](const Vec3& axis, int k) {
        const auto d = overlapOnAxis(axis, hullB, rotationA, originA, rotationB, originB);
        if (!d) {
            return false;
        }
        if (*d < dmin) {
            dmin = *d;
            target = axis;
            targetIndex = k;
        }
        return true;
    };

    // Δ in each hull's own frame: a hull's face normals and edges are bounded there before
    // they are turned into the world (the rotation's rounding is far inside the margin).
    Vec3 deltaInA, deltaInB;
    {
        const Vec3 delta(dx, dy, dz);
        inverseA.vmult(delta, deltaInA);
        inverseB.vmult(delta, deltaInB);
    }
    // A face normal f of a hull that the other hull bounds by its ball alone: the hull's own
    // box support along its own normal needs no rotation.
    auto ownFaceLarger = [&](const ConvexPolyhedron& hull, const Vec3& f, const Vec3& deltaLocal,
                             double known) {
        if (!(known < std::numeric_limits<double>::infinity())) {
            return false;
        }
        double x = -std::abs(deltaLocal.dot(f));
        if (hull.m_centredBox) {
            x += hull.m_boxHalf[0] * std::abs(double(f.x)) +
                 hull.m_boxHalf[1] * std::abs(double(f.y)) +
                 hull.m_boxHalf[2] * std::abs(double(f.z));
        }
        return exceeds(x, known, f.lengthSquared());
    };
    const bool faceBoundA = boundedA && boundedB && !hullB.m_centredBox;
    const bool faceBoundB = boundedA && boundedB && !m_centredBox;

    for (int i = 0; i < facesA; ++i) {
        if (m_repeatedFaceNormal[i]) {
            continue;
        }
        const double known = std::min(dmin, knownOverlap);
        if (faceBoundA ? ownFaceLarger(*this, faceNormals[i], deltaInA, known) : false) {
            continue;
        }
        quatA.vmult(faceNormals[i], n);
        if (!faceBoundA && provablyLarger(n, known)) {
            continue;
        }
        if (!consider(n, i)) {
            return separatedAt(i);
        }
    }
    for (int j = 0; j < facesB; ++j) {
        if (hullB.m_repeatedFaceNormal[j]) {
            continue;
        }
        const double known = std::min(dmin, knownOverlap);
        if (faceBoundB ? ownFaceLarger(hullB, hullB.faceNormals[j], deltaInB, known) : false) {
            continue;
        }
        quatB.vmult(hullB.faceNormals[j], n);
        if (!faceBoundB && provablyLarger(n, known)) {
            continue;
        }
        if (!consider(n, facesA + j)) {
            return separatedAt(facesA + j);
        }
    }

    // Every axis of the row of A's edge a is perpendicular to a (to float rounding), so its
    // |Δ · c| / |c| is at most the length of Δ's part across a: when the inner balls' bound
    // already beats the known overlap with that, the whole row is skipped. Likewise for the
    // column of B's edge b; a column skipped at the start stays skipped, since the known
    // overlap only falls.
    const bool lineBound = m_innerRadius > 0.0 && hullB.m_innerRadius > 0.0;
    const double deltaSquared = dx * dx + dy * dy + dz * dz;
    const double lineSlack = margin + 1e-6 * std::sqrt(deltaSquared);
    auto lineLarger = [&](const Vec3& e, const Vec3& deltaLocal) {
        const double k =
            m_innerRadius + hullB.m_innerRadius - std::min(dmin, knownOverlap) - lineSlack;
        if (!lineBound || !(k > 0.0)) {
            return false;
        }
        const double along = deltaLocal.dot(e);
        return deltaSquared - along * along / e.lengthSquared() < k * k;
    };
    ClipBuffers& buffers = clipBuffers();
    std::vector<Vec3>& edgesB = buffers.rotatedEdgesB;
    std::vector<char>& columnSkipped = buffers.columnSkipped;
    edgesB.resize(hullB.uniqueEdges.size());
    columnSkipped.assign(hullB.uniqueEdges.size(), 1);
    bool anyColumn = false;
    for (int j = 0; j < edgesCountB; ++j) {
        if (hullB.m_repeatedEdge[j] || lineLarger(hullB.uniqueEdges[j], deltaInB)) {
            continue;
        }
        quatB.vmult(hullB.uniqueEdges[j], edgesB[j]);
        columnSkipped[j] = 0;
        anyColumn = true;
    }
    Vec3 a, c;
    for (int i = 0; i < static_cast<int>(uniqueEdges.size()) && anyColumn; ++i) {
        if (m_repeatedEdge[i] || lineLarger(uniqueEdges[i], deltaInA)) {
            continue;
        }
        quatA.vmult(uniqueEdges[i], a);
        for (int j = 0; j < edgesCountB; ++j) {
            if (columnSkipped[j]) {
                continue;
            }
            a.cross2(edgesB[j], c);
            if (std::abs(c.x) <= 1e-6 && std::abs(c.y) <= 1e-6 && std::abs(c.z) <= 1e-6) {
                continue;
            }
            if (provablyLarger(c, std::min(dmin, knownOverlap))) {
                continue;
            }
            c.normalize();
            const int k = facesA + facesB + i * edgesCountB + j;
            if (!consider(c, k)) {
                return separatedAt(k);
            }
        }
    }
    if (separatingHint) {
        *separatingHint = targetIndex >= 0 ? -2 - targetIndex : -1;
    }
    Vec3 delta;
    posB.sub2(posA, delta);
    if (delta.dot(target) > 0.0) {
        target.negate();
    }
    return true;
}

void ConvexPolyhedron::clipAgainstHull(const Vec3& posA, const Quat& quatA,
                                       const ConvexPolyhedron& hullB, const Vec3& posB,
                                       const Quat& quatB, const Vec3& separatingNormal,
                                       std::vector<ConvexPolyhedronContactPoint>& result) const {
    double dmax = -std::numeric_limits<double>::infinity();
    int closestFaceB = -1;
    Vec3 n;
    for (std::size_t i = 0; i < hullB.faces.size(); ++i) {
        quatB.vmult(hullB.faceNormals[i], n);
        const double d = n.dot(separatingNormal);
        if (d > dmax) {
            dmax = d;
            closestFaceB = static_cast<int>(i);
        }
    }
    if (closestFaceB < 0) {
        return;
    }
    std::vector<Vec3>& worldVertsB = clipBuffers().worldVertsB;
    worldVertsB.clear();
    for (const int index : hullB.faces[closestFaceB]) {
        Vec3 w;
        quatB.vmult(hullB.vertices[index], w);
        w.add2(posB, w);
        worldVertsB.push_back(w);
    }
    clipFaceAgainstHull(separatingNormal, posA, quatA, worldVertsB, -100.0, 100.0, result);
}

void ConvexPolyhedron::clipFaceAgainstHull(
    const Vec3& separatingNormal, const Vec3& posA, const Quat& quatA,
    std::vector<Vec3>& worldVertsB, double minDist, double maxDist,
    std::vector<ConvexPolyhedronContactPoint>& result) const {
    double dmin = std::numeric_limits<double>::infinity();
    int closestFaceA = -1;
    Vec3 n;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        quatA.vmult(faceNormals[i], n);
        const double d = n.dot(separatingNormal);
        if (d < dmin) {
            dmin = d;
            closestFaceA = static_cast<int>(i);
        }
    }
    if (closestFaceA < 0) {
        return;
    }
    // The side planes are those of the faces across the reference face's edges. Faces that
    // touch it only at a corner (d8, d20) would leave the clip region open.
    const Polygon polyA(faces[closestFaceA], m_edgeConnectedFaces[closestFaceA]);

    std::vector<Vec3>& out = clipBuffers().out;
    out.clear();
    std::vector<Vec3>& in = worldVertsB;
    const int connected = static_cast<int>(polyA.connectedFaces.size());
    Vec3 planeNormal;
    for (int k = 0; k < polyA.length(); ++k) {
        const int otherFace = k < connected ? polyA.connectedFaces[k] : 0;
        quatA.vmult(faceNormals[otherFace], planeNormal);
        const double planeConstant = getPlaneConstantOfFace(otherFace) - planeNormal.dot(posA);
        clipFaceAgainstPlane(in, out, planeNormal, planeConstant);
        in.swap(out);
        out.clear();
    }

    Vec3 refNormal;
    quatA.vmult(faceNormals[closestFaceA], refNormal);
    const double refConstant = getPlaneConstantOfFace(closestFaceA) - refNormal.dot(posA);
    for (const Vec3& p : in) {
        double depth = refNormal.dot(p) + refConstant;
        if (depth <= minDist) {
            depth = minDist;
        }
        if (depth <= maxDist && depth <= 1e-6) {
            result.push_back(ConvexPolyhedronContactPoint{p, refNormal, depth});
        }
    }
}

std::vector<Vec3>& ConvexPolyhedron::clipFaceAgainstPlane(const std::vector<Vec3>& inVertices,
                                                          std::vector<Vec3>& outVertices,
                                                          const Vec3& planeNormal,
                                                          double planeConstant) {
    const std::size_t count = inVertices.size();
    if (count < 2) {
        return outVertices;
    }
    Vec3 first = inVertices[count - 1];
    double dFirst = planeNormal.dot(first) + planeConstant;
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3& last = inVertices[i];
        const double dLast = planeNormal.dot(last) + planeConstant;
        if (dFirst < 0.0) {
            if (dLast < 0.0) {
                outVertices.push_back(last);
            } else {
                Vec3 crossing;
                first.lerp(last, crossing, dFirst / (dFirst - dLast));
                outVertices.push_back(crossing);
            }
        } else if (dLast < 0.0) {
            Vec3 crossing;
            first.lerp(last, crossing, dFirst / (dFirst - dLast));
            outVertices.push_back(crossing);
            outVertices.push_back(last);
        }
        first = last;
        dFirst = dLast;
    }
    return outVertices;
}

}  // namespace vaylo::physics
