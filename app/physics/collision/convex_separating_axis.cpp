// The separating-axis test between two convex polyhedra (ConvexPolyhedron's project,
// testSepAxis and findSeparatingAxis).
#include "app/physics/rigid_body_shapes/convex_polyhedron.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <limits>

#include "app/physics/math/transform.h"
#include "app/physics/utils/thread_scratch.h"

namespace vaylo::physics {

namespace {

struct EdgeScratch {
    std::vector<Vec3> rotatedEdgesB;
    std::vector<char> columnSkipped;
};

// The overlap of two projections [min, max] (stored max first), or none when they are apart.
[[gnu::always_inline]] inline std::optional<double> overlapOf(const std::array<double, 2>& a,
                                                              const std::array<double, 2>& b) {
    const double maxA = a[0], minA = a[1], maxB = b[0], minB = b[1];
    if (maxA < minB || maxB < minA) {
        return std::nullopt;
    }
    const double d0 = maxA - minB;
    const double d1 = maxB - minA;
    return d0 < d1 ? d0 : d1;
}

}  // namespace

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
    return overlapOf(a, b);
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
    return overlapOf(a, b);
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
    EdgeScratch& scratch = threadScratch<EdgeScratch>();
    std::vector<Vec3>& edgesB = scratch.rotatedEdgesB;
    std::vector<char>& columnSkipped = scratch.columnSkipped;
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

}  // namespace vaylo::physics
