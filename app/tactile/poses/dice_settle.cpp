#include "app/tactile/poses/dice_settle.h"

#include "app/tactile/plans/dice_sizing.h"
#include "app/tactile/plans/die_shape_data.h"
#include "app/tactile/poses/convex_hull.h"
#include "app/tactile/poses/dice_replay.h"
#include "app/tactile/poses/dice_settle_parts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

namespace vaylo {

using poses::ConvexHull;
using poses::Quatd;
using poses::Vec3d;
using settle_parts::kDiceRestGap;

namespace {

constexpr double kEscapeReach = 18.5;
constexpr double kEscapeFloor = -0.5;
constexpr double kHangHeight = 1.5;

ConvexHull hullOf(const DiceSpec& spec, int i) {
    return poses::dieHull(spec.dice()[static_cast<std::size_t>(i)], diceScaleForSpecAt(spec, i));
}

Vec3d faceNormal(DieKind kind, int face) {
    for (const auto& entry : dieTopology(kind))
        if (entry.value == face)
            return poses::toD(entry.normal).normalized();
    return {};
}

// The orientation q turned the least so that the die-space direction n points straight up.
Quatd laidFlat(const Quatd& q, const Vec3d& n) {
    const Vec3d up = q.rotate(n).normalized();
    return (Quatd::between(up, {0, 1, 0}) * q).normalized();
}

// The turn about the vertical that brings the horizontal direction `from` onto `to`.
Quatd yawOnto(const Vec3d& from, const Vec3d& to) {
    const Vec3d a{from.x, 0.0, from.z}, b{to.x, 0.0, to.z};
    if (a.length() < 1e-6 || b.length() < 1e-6)
        return {};
    const double angle = std::atan2(a.z * b.x - a.x * b.z, a.x * b.x + a.z * b.z);
    return Quatd::axisAngle({0.0, 1.0, 0.0}, angle);
}

// A die left the table: the set jumps to its resting layout, each die on its face.
void jumpToLayout(DiceSettle& settle, const DiceSpec& spec, const std::vector<int>* faces,
                  const std::vector<double>& restHeights) {
    settle.toLayout = true;
    for (int i = 0; i < static_cast<int>(settle.to.size()); ++i) {
        const int face = faces && static_cast<int>(faces->size()) > i
                             ? (*faces)[static_cast<std::size_t>(i)]
                             : 1;
        settle.to[static_cast<std::size_t>(i)] =
            dieRestPose(spec, i, face, restHeights[static_cast<std::size_t>(i)]);
        settle.floor[static_cast<std::size_t>(i)] = 0.0;
    }
    settle.from = settle.to;  // a jump, as the layout has nothing to ease from
}

// Each die turned the least so the face it must show (or the one up) points straight up.
struct LaidFlat {
    std::vector<Quatd> turns;
    std::vector<int> faceUp;
};

LaidFlat layFlat(const DiceSpec& spec, const std::vector<DiePose>& shown,
                 const std::vector<int>* faces, int n) {
    LaidFlat flat;
    for (int i = 0; i < n; ++i) {
        const DieKind kind = spec.dice()[static_cast<std::size_t>(i)];
        const Quatd q = poses::toD(shown[static_cast<std::size_t>(i)].orientation);
        const int up = faces && static_cast<int>(faces->size()) > i
                           ? (*faces)[static_cast<std::size_t>(i)]
                           : dieFaceUp(kind, poses::toF(q));
        Vec3d normal = faceNormal(kind, up);
        if (normal.dot(normal) < 0.5)
            normal = poses::toD(dieUpFaceNormal(kind, poses::toF(q)));
        flat.turns.push_back(laidFlat(q, normal));
        flat.faceUp.push_back(up);
    }
    return flat;
}

// Die i's lowest point where the replay left it.
double lowestAtStart(const DiceSettle& settle, const std::vector<DiePose>& shown, int i) {
    return shown[static_cast<std::size_t>(i)].position.y +
           settle.hulls[static_cast<std::size_t>(i)].lowestY(
               poses::toD(shown[static_cast<std::size_t>(i)].orientation));
}

// The nearest die already placed that die i leans on, across the table; -1 for none.
int dieUnder(const DiceSettle& settle, const std::vector<DiePose>& shown,
             const std::vector<int>& placed, int i) {
    const auto ui = static_cast<std::size_t>(i);
    const Vec3d start = poses::toD(shown[ui].position);
    int under = -1;
    double nearest = std::numeric_limits<double>::infinity();
    for (int j : placed) {
        const auto uj = static_cast<std::size_t>(j);
        const Vec3d below = poses::toD(shown[uj].position);
        const double d = std::hypot(start.x - below.x, start.z - below.z);
        if (below.y < start.y && d < settle.hulls[ui].radius + settle.hulls[uj].radius &&
            d < nearest) {
            nearest = d;
            under = j;
        }
    }
    return under;
}

// Where die i, which lay on die `under`, comes down beside it: on the side it leant over (towards
// the table's middle when it stood straight on top), clear of it at any turn; or turned round it
// to the nearest spot inside the walls and clear of the dice already laid.
Vec3d spotBeside(const DiceSettle& settle, const std::vector<Vec3d>& at,
                 const std::vector<int>& placed, int i, int under, const Vec3d& start,
                 double width) {
    const auto ui = static_cast<std::size_t>(i), uj = static_cast<std::size_t>(under);
    const std::vector<ConvexHull>& hulls = settle.hulls;
    Vec3d lean{start.x - at[uj].x, 0.0, start.z - at[uj].z};
    if (lean.length() < 1e-3 * width)
        lean = Vec3d{-at[uj].x, 0.0, -at[uj].z};
    if (lean.length() < 1e-9)
        lean = Vec3d{1.0, 0.0, 0.0};
    lean = lean.normalized();
    const double apart = hulls[ui].radius + hulls[uj].radius + kDiceRestGap;
    const double inside = kDiceHiddenWall - kDiceRestGap - hulls[ui].radius;
    std::optional<Vec3d> spot, inWalls;
    for (int k = 0; k < 12 && !spot; ++k) {
        const double turn = (k % 2 ? 1.0 : -1.0) * ((k + 1) / 2) * std::numbers::pi / 6;
        const Vec3d way{lean.x * std::cos(turn) - lean.z * std::sin(turn), 0.0,
                        lean.x * std::sin(turn) + lean.z * std::cos(turn)};
        const Vec3d p{at[uj].x + way.x * apart, 0.0, at[uj].z + way.z * apart};
        if (std::abs(p.x) > inside || std::abs(p.z) > inside)
            continue;
        if (!inWalls)
            inWalls = p;
        bool clear = true;
        for (int other : placed) {
            const auto uo = static_cast<std::size_t>(other);
            if (other != under &&
                std::hypot(p.x - at[uo].x, p.z - at[uo].z) < hulls[ui].radius + hulls[uo].radius)
                clear = false;
        }
        if (clear)
            spot = p;
    }
    return spot      ? *spot
           : inWalls ? *inWalls
                     : Vec3d{at[uj].x + lean.x * apart, 0.0, at[uj].z + lean.z * apart};
}

// Bottom up, where each die comes to rest: flat where it was on the table. A die held up by
// another one (its lowest corner well off the table) is laid on the table beside the die under it
// instead: resting on top it would hide that die's face from the camera. Marks those in
// settle.besides.
std::vector<Vec3d> placeBottomUp(DiceSettle& settle, const DiceSpec& spec,
                                 const std::vector<DiePose>& shown,
                                 const std::vector<Quatd>& flat) {
    const int n = static_cast<int>(flat.size());
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return lowestAtStart(settle, shown, a) < lowestAtStart(settle, shown, b);
    });
    std::vector<Vec3d> at(static_cast<std::size_t>(n));
    settle.besides.assign(static_cast<std::size_t>(n), 0);
    std::vector<int> placed;
    for (int i : order) {
        const auto ui = static_cast<std::size_t>(i);
        const Vec3d start = poses::toD(shown[ui].position);
        Vec3d rest{start.x, 0.0, start.z};
        const double width = dieWidth(spec, i);
        if (lowestAtStart(settle, shown, i) > 0.25 * width) {
            const int under = dieUnder(settle, shown, placed, i);
            if (under >= 0) {
                rest = spotBeside(settle, at, placed, i, under, start, width);
                settle.besides[ui] = 1;
            }
        }
        settle.floor[ui] = 0.0;
        at[ui] = {rest.x, -settle.hulls[ui].lowestY(flat[ui]) + kDiceRestGap, rest.z};
        placed.push_back(i);
    }
    return at;
}

// Each d8, d12 and d20 is turned about the vertical so its top numeral's top points away from the
// camera. It turns last, once it lies flat where it rests (settle.level keeps it flat before the
// turn). Per die: whether it turns.
std::vector<char> turnNumeralsUpright(DiceSettle& settle, const DiceSpec& spec,
                                      const std::vector<int>& faceUp,
                                      std::optional<double> cameraAzimuth,
                                      std::vector<Quatd>& flat) {
    const int n = static_cast<int>(flat.size());
    settle.level.resize(static_cast<std::size_t>(n));
    std::vector<char> turning(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        settle.level[ui] = poses::toF(flat[ui]);
        const Vec3d numeral = dieNumeralUp(spec.dice()[ui], faceUp[ui]);
        if (!cameraAzimuth || numeral.dot(numeral) < 0.5)
            continue;
        const Vec3d away{-std::sin(*cameraAzimuth), 0.0, -std::cos(*cameraAzimuth)};
        const Quatd turn = yawOnto(flat[ui].rotate(numeral), away);
        flat[ui] = (turn * flat[ui]).normalized();
        turning[ui] = poses::angleBetween(Quatd{}, turn) > 1e-3;
    }
    return turning;
}

// Moves a die resting at `at` whose posed hull reaches past a hidden wall back inside it.
bool keepOffWalls(const ConvexHull& posed, Vec3d& at) {
    double reachX = 0.0, reachZ = 0.0;
    for (const Vec3d& v : posed.vertices) {
        reachX = std::abs(v.x) > std::abs(reachX) ? v.x : reachX;
        reachZ = std::abs(v.z) > std::abs(reachZ) ? v.z : reachZ;
    }
    const double wall = kDiceHiddenWall - kDiceRestGap;
    Vec3d by;
    if (std::abs(reachX) > wall)
        by.x = -std::copysign(std::abs(reachX) - wall, reachX);
    if (std::abs(reachZ) > wall)
        by.z = -std::copysign(std::abs(reachZ) - wall, reachZ);
    if (by.x != 0.0 || by.z != 0.0)
        at = at + by;
    return by.x != 0.0 || by.z != 0.0;
}

// Moves dice i and j apart across the table, half each, where they are too close: far enough to
// turn freely where either turns, else to the rest gap between their hulls. Whether they moved.
bool makeWayForEachOther(const DiceSettle& settle, const std::vector<Quatd>& flat,
                         const std::vector<char>& turning, int i, int j, std::vector<Vec3d>& at) {
    const auto ui = static_cast<std::size_t>(i), uj = static_cast<std::size_t>(j);
    const std::vector<ConvexHull>& hulls = settle.hulls;
    if (turning[ui] || turning[uj]) {
        // Apart by their spheres' radii across the table: free to turn.
        Vec3d across{at[uj].x - at[ui].x, 0.0, at[uj].z - at[ui].z};
        const double apart = hulls[ui].radius + hulls[uj].radius + kDiceRestGap;
        const double d = across.length();
        if (d >= apart)
            return false;
        across = d > 1e-9 ? across * (1.0 / d) : Vec3d{1, 0, 0};
        const double need = (apart - d) * 0.5 + 1e-3;
        at[ui] = at[ui] + across * -need;
        at[uj] = at[uj] + across * need;
        return true;
    }
    const ConvexHull a = hulls[ui].posed(at[ui], flat[ui]), b = hulls[uj].posed(at[uj], flat[uj]);
    const double gap = poses::signedGap(a, b);
    if (gap >= kDiceRestGap)
        return false;
    const poses::Penetration pen = poses::penetrationOf(a, at[ui], b, at[uj]);
    Vec3d away{pen.axis.x, 0.0, pen.axis.z};
    if (away.length() < 0.3)
        away = Vec3d{at[uj].x - at[ui].x, 0.0, at[uj].z - at[ui].z};
    away = away.length() > 1e-9 ? away.normalized() : Vec3d{1, 0, 0};
    const double need = (kDiceRestGap - gap) * 0.5 + 1e-3;
    at[ui] = at[ui] + away * -need;
    at[uj] = at[uj] + away * need;
    return true;
}

// Dice laid flat take more room than leaning ones: neighbours make way for each other, half each,
// across the table only, and keep off the hidden walls, until nothing moves (96 rounds at most).
void spreadOut(const DiceSettle& settle, const std::vector<Quatd>& flat,
               const std::vector<char>& turning, std::vector<Vec3d>& at) {
    const int n = static_cast<int>(flat.size());
    for (int round = 0; round < 96; ++round) {
        bool moved = false;
        for (int i = 0; i < n; ++i) {
            const auto ui = static_cast<std::size_t>(i);
            moved = keepOffWalls(settle.hulls[ui].posed(at[ui], flat[ui]), at[ui]) || moved;
        }
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                moved = makeWayForEachOther(settle, flat, turning, i, j, at) || moved;
        if (!moved)
            break;
    }
}

// Sets the rest poses; gives the frames the eased move and turn to them need at the least.
double setRestPoses(DiceSettle& settle, const DiceSpec& spec, const std::vector<DiePose>& shown,
                    const std::vector<Vec3d>& at, const std::vector<Quatd>& flat) {
    double frames = 0.0;
    for (int i = 0; i < static_cast<int>(at.size()); ++i) {
        const auto ui = static_cast<std::size_t>(i);
        settle.to[ui].position = poses::toF(at[ui]);
        settle.to[ui].orientation = poses::toF(flat[ui]);
        // The eased move, done in 0.6 of the window, peaks at 2.5 times its average speed.
        const double travel = (at[ui] - poses::toD(shown[ui].position)).length();
        frames = std::max(frames, 2.5 * travel / (0.2 * dieWidth(spec, i)));
        // The eased turn peaks at 1.5 times its average speed: at most 20 degrees a frame.
        const double turn = poses::angleBetween(poses::toD(shown[ui].orientation), flat[ui]) *
                            180.0 / std::numbers::pi;
        frames = std::max(frames, 1.5 * turn / 20.0);
    }
    return frames;
}

// A die laid beside the one it lay on rises until its lowest corner clears the highest one of any
// other die, where they stand, where they go and where the ones risen before it pass.
void liftOverOthers(DiceSettle& settle, const std::vector<DiePose>& shown,
                    const std::vector<Vec3d>& at) {
    const int n = static_cast<int>(at.size());
    const std::vector<ConvexHull>& hulls = settle.hulls;
    settle.lift.assign(static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        if (!settle.besides[ui])
            continue;
        double highest = 0.0;
        for (int j = 0; j < n; ++j) {
            const auto uj = static_cast<std::size_t>(j);
            if (j != i)
                highest =
                    std::max({highest, shown[uj].position.y + settle.lift[uj] + hulls[uj].radius,
                              at[uj].y + hulls[uj].radius});
        }
        settle.lift[ui] =
            std::max(0.0, highest + kDiceRestGap - (shown[ui].position.y - hulls[ui].radius));
    }
}

}  // namespace

Vec3d dieNumeralUp(DieKind kind, int face) {
    if (kind == DieKind::d6)
        return {};
    const Vec3d normal = faceNormal(kind, face);
    if (normal.dot(normal) < 0.5)
        return {};
    const DieShapeData shape = dieShapeData(kind, 1.0);
    for (const auto& indices : shape.faces) {
        std::vector<Vec3d> corners;
        for (int i : indices) {
            const auto& v = shape.vertices[static_cast<std::size_t>(i)];
            corners.push_back({v.x, v.y, v.z});
        }
        if (corners.size() < 3)
            continue;
        Vec3d centre;
        for (const Vec3d& v : corners)
            centre = centre + v;
        centre = centre * (1.0 / static_cast<double>(corners.size()));
        Vec3d n = (corners[1] - corners[0]).cross(corners[2] - corners[0]);
        // Wound outwards, as the models are: the first corner is then the last one listed.
        if (n.dot(centre) < 0.0) {
            std::reverse(corners.begin(), corners.end());
            n = n * -1.0;
        }
        n = n.normalized();
        if (n.dot(normal) < 0.999)
            continue;
        const Vec3d up = corners[0] - centre;
        return (up - n * up.dot(n)).normalized();
    }
    return {};
}

bool dieLeftTable(const DiceSpec& spec, const std::vector<DiePose>& poses, int index) {
    const DiePose& pose = poses[static_cast<std::size_t>(index)];
    if (!pose.position.isFinite() || !pose.orientation.isFinite())
        return true;
    const Vec3d p = poses::toD(pose.position);
    if (std::abs(p.x) > kEscapeReach || std::abs(p.z) > kEscapeReach || p.y < kEscapeFloor)
        return true;
    const ConvexHull hull = hullOf(spec, index);
    const Quatd q = poses::toD(pose.orientation);
    if (p.y + hull.lowestY(q) < kHangHeight)
        return false;
    // Hanging above the table: held up only if another die is within reach below it.
    const ConvexHull posed = hull.posed(p, q);
    for (int j = 0; j < static_cast<int>(poses.size()) && j < spec.dieCount(); ++j) {
        if (j == index || !poses[static_cast<std::size_t>(j)].position.isFinite())
            continue;
        const DiePose& other = poses[static_cast<std::size_t>(j)];
        if (other.position.y >= pose.position.y)
            continue;
        const ConvexHull below =
            hullOf(spec, j).posed(poses::toD(other.position), poses::toD(other.orientation));
        if (poses::signedGap(posed, below) < kHangHeight)
            return false;
    }
    return true;
}

DiceSettle planDiceSettle(const DiceSpec& spec, const std::vector<DiePose>& shown,
                          const std::vector<int>* faces, const std::vector<double>& restHeights,
                          std::optional<double> cameraAzimuth) {
    DiceSettle settle;
    const int n = std::min(static_cast<int>(shown.size()), spec.dieCount());
    settle.from.assign(shown.begin(), shown.begin() + n);
    settle.to = settle.from;
    settle.floor.assign(static_cast<std::size_t>(n), 0.0);
    bool leftTable = n < spec.dieCount();
    for (int i = 0; i < n; ++i)
        leftTable = leftTable || dieLeftTable(spec, settle.from, i);
    if (leftTable) {
        jumpToLayout(settle, spec, faces, restHeights);
        return settle;
    }
    for (int i = 0; i < n; ++i)
        settle.hulls.push_back(hullOf(spec, i));
    LaidFlat flat = layFlat(spec, shown, faces, n);
    std::vector<Vec3d> at = placeBottomUp(settle, spec, shown, flat.turns);
    const std::vector<char> turning =
        turnNumeralsUpright(settle, spec, flat.faceUp, cameraAzimuth, flat.turns);
    spreadOut(settle, flat.turns, turning, at);
    const double restFrames = setRestPoses(settle, spec, shown, at, flat.turns);
    liftOverOthers(settle, shown, at);
    settle.startLowest.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        settle.startLowest[static_cast<std::size_t>(i)] = lowestAtStart(settle, shown, i);
    settle_parts::timeSettle(settle, spec, restFrames);
    return settle;
}

}  // namespace vaylo
