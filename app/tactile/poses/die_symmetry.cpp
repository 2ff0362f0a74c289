/*
 * Builds, once per die kind, the list of turns that carry the kind's face normals onto face
 * normals, and answers face-swap queries from it. buildTurns fixes a reference pair of
 * non-parallel face normals (a, b), tries every ordered pair of faces (c, d) at the same angle,
 * and turns the frame of (a, b) onto that of (c, d). A candidate is kept only if every normal
 * lands on some normal and the turn is not already listed. dieFaceSwap then searches the shared
 * table for the first turn carrying one face's normal onto another's.
 */
#include "app/tactile/poses/die_symmetry.h"

#include <array>
#include <cmath>
#include <mutex>

namespace vaylo::poses {

namespace {

// The face tables carry six decimals.
constexpr double kSameDirection = 1.0 - 1e-4;

Vec3d normalOf(const DiceFaceTopology& face) {
    return toD(face.normal).normalized();
}

// A turn is kept only if each turned normal matches some face normal to within acos(1 - 1e-4),
// about 0.8 degrees, which is loose enough for six-decimal tables.
bool mapsFacesOntoFaces(const Quatd& turn, const std::vector<DiceFaceTopology>& faces) {
    for (const auto& face : faces) {
        const Vec3d moved = turn.rotate(normalOf(face));
        bool found = false;
        for (const auto& other : faces)
            if (moved.dot(normalOf(other)) > kSameDirection) {
                found = true;
                break;
            }
        if (!found)
            return false;
    }
    return true;
}

// The turn carrying the orthonormal frame of (a, b) onto that of (c, d).
Quatd frameTurn(const Vec3d& a, const Vec3d& b, const Vec3d& c, const Vec3d& d) {
    const Quatd first = Quatd::between(a, c);
    const Vec3d b1 = first.rotate(b);
    // Turn about c until b1 lies on d's side: both projected off c.
    const Vec3d p = (b1 - c * b1.dot(c)).normalized();
    const Vec3d q = (d - c * d.dot(c)).normalized();
    // Signed angle from p to q about c: atan2 of the sine (cross along c) over the cosine.
    const double angle = std::atan2(p.cross(q).dot(c), p.dot(q));
    return (Quatd::axisAngle(c, angle) * first).normalized();
}

std::vector<Quatd> buildTurns(DieKind kind) {
    const auto& faces = dieTopology(kind);
    const Vec3d a = normalOf(faces[0]);
    // A second face that is neither a's nor its opposite.
    Vec3d b;
    for (const auto& face : faces) {
        const Vec3d n = normalOf(face);
        if (std::abs(n.dot(a)) < 0.99) {
            b = n;
            break;
        }
    }
    const double ab = a.dot(b);
    // The identity is seeded first, so it stays at index 0, and the duplicate check drops it when
    // a pair reproduces it.
    std::vector<Quatd> turns{Quatd{}};
    for (const auto& fc : faces) {
        const Vec3d c = normalOf(fc);
        for (const auto& fd : faces) {
            const Vec3d d = normalOf(fd);
            // A turn keeps angles, so only face pairs with the same dot product as (a, b) can be
            // images of the reference pair.
            if (std::abs(c.dot(d) - ab) > 1e-3)
                continue;
            const Quatd turn = frameTurn(a, b, c, d);
            if (!mapsFacesOntoFaces(turn, faces))
                continue;
            bool known = false;
            for (const Quatd& t : turns)
                if (std::abs(t.dot(turn)) > 1.0 - 1e-6) {
                    known = true;
                    break;
                }
            if (!known)
                turns.push_back(turn);
        }
    }
    return turns;
}

const DiceFaceTopology* findFace(DieKind kind, int value) {
    for (const auto& face : dieTopology(kind))
        if (face.value == value)
            return &face;
    return nullptr;
}

}  // namespace

const std::vector<Quatd>& dieSymmetryTurns(DieKind kind) {
    static std::array<std::vector<Quatd>, 4> tables;
    static std::once_flag once;
    // All four kinds are built together on the first call; call_once makes concurrent first calls
    // wait rather than build twice.
    std::call_once(once, [] {
        for (DieKind k : kDieKinds)
            tables[static_cast<std::size_t>(k)] = buildTurns(k);
    });
    return tables[static_cast<std::size_t>(kind)];
}

Quatd dieFaceSwap(DieKind kind, int face, int shown) {
    const DiceFaceTopology* from = findFace(kind, shown);
    const DiceFaceTopology* to = findFace(kind, face);
    if (!from || !to || face == shown)
        return {};
    const Vec3d n = normalOf(*from);
    const Vec3d m = normalOf(*to);
    // The identity cannot match here, because the two faces differ and so do their normals.
    for (const Quatd& turn : dieSymmetryTurns(kind))
        if (turn.rotate(n).dot(m) > kSameDirection)
            return turn;
    return {};
}

}  // namespace vaylo::poses
