#include "app/tactile/poses/dice_settle.h"

#include "app/tactile/plans/dice_sizing.h"
#include "app/tactile/plans/die_shape_data.h"
#include "app/tactile/poses/convex_hull.h"
#include "app/tactile/poses/dice_replay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <numeric>

namespace vaylo {

using poses::ConvexHull;
using poses::Quatd;
using poses::Vec3d;

namespace {

constexpr double kEscapeReach = 18.5;
constexpr double kEscapeFloor = -0.5;
constexpr double kHangHeight = 1.5;
// Gap kept between resting dice, to the table and to the hidden walls.
constexpr double kDiceRestGap = 0.02;
// Most a die moves (share of its width) and turns (radians) from one 1/60 s frame of the settle's
// shortest window to the next.
constexpr double kSettleFrameMove = 0.18;
constexpr double kSettleFrameTurn = 20.0 * std::numbers::pi / 180.0;
// Even steps the motion is first sampled in; where a step strays from the straight way between its
// ends (share of a die's width) it is halved, at most kSettleSplits times, within a budget of
// further samples.
constexpr int kSettleSamples = 96;
constexpr double kSettleStray = 0.005;
constexpr int kSettleSplits = 6;
constexpr int kSettleExtraSamples = 2000;
// Share of a push kept from one even step to the next where the track keeps the pushes it had.
constexpr double kSettlePushFade = 0.85;
// How near (in frames of movement) kept pushes must come to the pushes as they come to rejoin them.
constexpr double kSettleRejoin = 0.05;

void motionPoses(const DiceSettle& settle, double t, std::vector<DiePose>& out);
// Frames the step from a to b needs so that no die moves or turns beyond its frame limits.
double framesNeeded(const std::vector<DiePose>& a, const std::vector<DiePose>& b,
                    const std::vector<double>& widths);
void buildTrack(DiceSettle& settle, const std::vector<double>& widths,
                const std::vector<std::vector<DiePose>>& samples, double frames);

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
    for (int i = 0; i < n; ++i)
        settle.toLayout = settle.toLayout || dieLeftTable(spec, settle.from, i);
    if (settle.toLayout || n < spec.dieCount()) {
        settle.toLayout = true;
        for (int i = 0; i < n; ++i) {
            const int face = faces && static_cast<int>(faces->size()) > i
                                 ? (*faces)[static_cast<std::size_t>(i)]
                                 : 1;
            settle.to[static_cast<std::size_t>(i)] =
                dieRestPose(spec, i, face, restHeights[static_cast<std::size_t>(i)]);
            settle.floor[static_cast<std::size_t>(i)] = 0.0;
        }
        settle.from = settle.to;  // a jump, as the layout has nothing to ease from
        return settle;
    }

    std::vector<ConvexHull>& hulls = settle.hulls;
    std::vector<Quatd> flat;
    std::vector<int> faceUp;
    for (int i = 0; i < n; ++i) {
        const DieKind kind = spec.dice()[static_cast<std::size_t>(i)];
        hulls.push_back(hullOf(spec, i));
        const Quatd q = poses::toD(shown[static_cast<std::size_t>(i)].orientation);
        const int up = faces && static_cast<int>(faces->size()) > i
                           ? (*faces)[static_cast<std::size_t>(i)]
                           : dieFaceUp(kind, poses::toF(q));
        Vec3d normal = faceNormal(kind, up);
        if (normal.dot(normal) < 0.5)
            normal = poses::toD(dieUpFaceNormal(kind, poses::toF(q)));
        flat.push_back(laidFlat(q, normal));
        faceUp.push_back(up);
    }
    // Bottom up: each die comes to rest on the table or on a die already placed under it.
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    const auto lowest = [&](int i) {
        return shown[static_cast<std::size_t>(i)].position.y +
               hulls[static_cast<std::size_t>(i)].lowestY(
                   poses::toD(shown[static_cast<std::size_t>(i)].orientation));
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return lowest(a) < lowest(b); });
    // Each die lies flat where it was on the table. A die held up by another one (its lowest
    // corner well off the table) is laid on the table beside the die under it instead: resting
    // on top it would hide that die's face from the camera.
    std::vector<Vec3d> at(static_cast<std::size_t>(n));
    settle.besides.assign(static_cast<std::size_t>(n), 0);
    std::vector<int> placed;
    for (int i : order) {
        const auto ui = static_cast<std::size_t>(i);
        const Vec3d start = poses::toD(shown[ui].position);
        Vec3d rest{start.x, 0.0, start.z};
        const double width = dieWidth(spec, i);
        if (lowest(i) > 0.25 * width) {
            // The nearest die below, across the table.
            int under = -1;
            double nearest = std::numeric_limits<double>::infinity();
            for (int j : placed) {
                const auto uj = static_cast<std::size_t>(j);
                const Vec3d below = poses::toD(shown[uj].position);
                const double d = std::hypot(start.x - below.x, start.z - below.z);
                if (below.y < start.y && d < hulls[ui].radius + hulls[uj].radius && d < nearest) {
                    nearest = d;
                    under = j;
                }
            }
            if (under >= 0) {
                const auto uj = static_cast<std::size_t>(under);
                // Beside it, on the side the die leant over (towards the table's middle when it
                // stood straight on top), clear of it at any turn so it comes down beside it; or
                // turned round it to the nearest spot inside the walls and clear of the dice
                // already laid.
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
                        if (other != under && std::hypot(p.x - at[uo].x, p.z - at[uo].z) <
                                                  hulls[ui].radius + hulls[uo].radius)
                            clear = false;
                    }
                    if (clear)
                        spot = p;
                }
                rest = spot      ? *spot
                       : inWalls ? *inWalls
                                 : Vec3d{at[uj].x + lean.x * apart, 0.0, at[uj].z + lean.z * apart};
                settle.besides[ui] = 1;
            }
        }
        settle.floor[ui] = 0.0;
        at[ui] = {rest.x, -hulls[ui].lowestY(flat[ui]) + kDiceRestGap, rest.z};
        placed.push_back(i);
    }
    // Each d8, d12 and d20 is turned about the vertical so its top numeral's top points away from
    // the camera. It turns last, once it lies flat where it rests, and the dice make way for each
    // other far enough that a turning die swings no corner through a neighbour.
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
    // Dice laid flat take more room than leaning ones: neighbours make way for each other, half
    // each, across the table only, and keep off the hidden walls.
    const auto posedAt = [&](int i) {
        return hulls[static_cast<std::size_t>(i)].posed(at[static_cast<std::size_t>(i)],
                                                        flat[static_cast<std::size_t>(i)]);
    };
    const auto move = [&](int i, const Vec3d& by) {
        at[static_cast<std::size_t>(i)] = at[static_cast<std::size_t>(i)] + by;
    };
    const auto keepOffWalls = [&](int i) {
        double reachX = 0.0, reachZ = 0.0;
        for (const Vec3d& v : posedAt(i).vertices) {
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
            move(i, by);
        return by.x != 0.0 || by.z != 0.0;
    };
    for (int round = 0; round < 96; ++round) {
        bool moved = false;
        for (int i = 0; i < n; ++i)
            moved = keepOffWalls(i) || moved;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                const auto ui = static_cast<std::size_t>(i), uj = static_cast<std::size_t>(j);
                if (turning[ui] || turning[uj]) {
                    // Apart by their spheres' radii across the table: free to turn.
                    Vec3d across{at[uj].x - at[ui].x, 0.0, at[uj].z - at[ui].z};
                    const double apart = hulls[ui].radius + hulls[uj].radius + kDiceRestGap;
                    const double d = across.length();
                    if (d < apart) {
                        across = d > 1e-9 ? across * (1.0 / d) : Vec3d{1, 0, 0};
                        const double need = (apart - d) * 0.5 + 1e-3;
                        move(i, across * -need);
                        move(j, across * need);
                        moved = true;
                    }
                    continue;
                }
                const ConvexHull a = posedAt(i), b = posedAt(j);
                const double gap = poses::signedGap(a, b);
                if (gap >= kDiceRestGap)
                    continue;
                const poses::Penetration pen = poses::penetrationOf(a, at[ui], b, at[uj]);
                Vec3d away{pen.axis.x, 0.0, pen.axis.z};
                if (away.length() < 0.3)
                    away = Vec3d{at[uj].x - at[ui].x, 0.0, at[uj].z - at[ui].z};
                away = away.length() > 1e-9 ? away.normalized() : Vec3d{1, 0, 0};
                const double need = (kDiceRestGap - gap) * 0.5 + 1e-3;
                move(i, away * -need);
                move(j, away * need);
                moved = true;
            }
        if (!moved)
            break;
    }
    double frames = 0.0;
    for (int i = 0; i < n; ++i) {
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
    // A die laid beside the one it lay on rises until its lowest corner clears the highest one of
    // any other die, where they stand, where they go and where the ones risen before it pass.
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
    settle.startLowest.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        settle.startLowest[static_cast<std::size_t>(i)] = lowest(i);
    // The pushes that keep dice out of each other on the way add to those moves: the whole motion
    // is looked at in small steps, and the window made long enough for its fastest stretch.
    std::vector<double> widths;
    for (int i = 0; i < n; ++i)
        widths.push_back(dieWidth(spec, i));
    std::vector<std::vector<DiePose>> samples(kSettleSamples + 1);
    for (int s = 0; s <= kSettleSamples; ++s)
        motionPoses(settle, static_cast<double>(s) / kSettleSamples,
                    samples[static_cast<std::size_t>(s)]);
    for (int s = 1; s <= kSettleSamples; ++s)
        frames = std::max(
            frames, kSettleSamples * framesNeeded(samples[static_cast<std::size_t>(s - 1)],
                                                  samples[static_cast<std::size_t>(s)], widths));
    buildTrack(settle, widths, samples, frames);
    settle.minimumSeconds = std::ceil(settle.trackFrames.back() - 1e-9) / 60.0;
    return settle;
}

namespace {

// Pose of die i at share t (0..1) of its motion, on its own: never below what it rests on.
DiePose dieMotionPose(const DiceSettle& settle, int index, double t) {
    const auto i = static_cast<std::size_t>(index);
    if (t >= 1.0 || settle.toLayout)
        return settle.to[i];
    t = std::clamp(t, 0.0, 1.0);
    const double e = t * t * (3.0 - 2.0 * t);
    // Laid flat first, then turned about the vertical once across (by 0.6 of the window).
    const Quatd level = i < settle.level.size() ? poses::toD(settle.level[i])
                                                : poses::toD(settle.to[i].orientation);
    Quatd q = poses::nlerp(poses::toD(settle.from[i].orientation), level, e);
    const double late = std::clamp((t - 0.6) / 0.4, 0.0, 1.0);
    if (late > 0.0) {
        const Quatd turn = (poses::toD(settle.to[i].orientation) * level.conjugate()).normalized();
        q = (poses::nlerp(Quatd{}, turn, late * late * (3.0 - 2.0 * late)) * q).normalized();
    }
    // Across the table first, down after: a die that drops from where it leant comes down once
    // its neighbours have made room.
    const Vec3d from = poses::toD(settle.from[i].position);
    const Vec3d to = poses::toD(settle.to[i].position);
    const auto ease = [](double v) {
        v = std::clamp(v, 0.0, 1.0);
        return v * v * (3.0 - 2.0 * v);
    };
    // A die that comes off another one is clear of it before it goes down.
    const bool beside = i < settle.besides.size() && settle.besides[i];
    const double across = beside ? ease((t - 0.2) / 0.4) : ease(t / 0.6);
    const double down =
        to.y < from.y ? (beside ? ease((t - 0.6) / 0.4) : ease((t - 0.4) / 0.6)) : e;
    Vec3d p{from.x + (to.x - from.x) * across, from.y + (to.y - from.y) * down,
            from.z + (to.z - from.z) * across};
    if (beside && i < settle.lift.size()) {
        // Up over every other die first, across, and down beside the one it lay on.
        const double top = from.y + settle.lift[i];
        p.y = t < 0.6 ? from.y + settle.lift[i] * ease(t / 0.25)
                      : top + (to.y - top) * ease((t - 0.6) / 0.4);
    }
    // Turning about its centre must not take a corner through what the die rests on. A die that
    // moves onto another one meets its top as it gets there.
    double floor = settle.floor[i];
    if (i < settle.startLowest.size() && settle.startLowest[i] < floor)
        floor = settle.startLowest[i] + (floor - settle.startLowest[i]) * e;
    const double low = settle.hulls[i].lowestY(q);
    p.y = std::max(p.y, floor - low + kDiceRestGap * e);
    DiePose pose;
    pose.position = poses::toF(p);
    pose.orientation = poses::toF(q);
    return pose;
}

// Pushes the dice at share t of the motion out of each other: where flattening swings a corner
// into a neighbour on the way, the two are pushed apart, never down into what they rest on.
void pushApart(const DiceSettle& settle, double t, std::vector<DiePose>& out) {
    const int n = static_cast<int>(out.size());
    // What each die may not go below at this moment (as dieMotionPose keeps it).
    const double c = std::clamp(t, 0.0, 1.0);
    const double e = c * c * (3.0 - 2.0 * c);
    const auto floorOf = [&](std::size_t i) {
        double floor = settle.floor[i];
        if (i < settle.startLowest.size() && settle.startLowest[i] < floor)
            floor = settle.startLowest[i] + (floor - settle.startLowest[i]) * e;
        return floor;
    };
    std::vector<ConvexHull> posed(static_cast<std::size_t>(n));
    std::vector<char> isPosed(static_cast<std::size_t>(n), 0);
    std::vector<Vec3d> centres(static_cast<std::size_t>(n));
    std::vector<Quatd> turns(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        centres[ui] = poses::toD(out[ui].position);
        turns[ui] = poses::toD(out[ui].orientation);
    }
    const auto posedOf = [&](std::size_t i) -> const ConvexHull& {
        if (!isPosed[i]) {
            posed[i] = settle.hulls[i].posed(centres[i], turns[i]);
            isPosed[i] = 1;
        }
        return posed[i];
    };
    // How far die i may go down before it cuts into what it rests on.
    const auto room = [&](std::size_t i) {
        return std::max(0.0, centres[i].y + settle.hulls[i].lowestY(turns[i]) - floorOf(i));
    };
    // Where flattening swings a corner into a neighbour (or a die propped on others comes down
    // between them), the two are pushed apart along the shortest way out, half each; a die that
    // lacks the room to go down leaves what it cannot take to the other, which then goes up or
    // aside. Pushing one pair apart can push a die into a third, so all pairs are looked at again.
    for (int round = 0; round < 8; ++round) {
        bool pushed = false;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                const auto ui = static_cast<std::size_t>(i), uj = static_cast<std::size_t>(j);
                if (!centres[ui].isFinite() || !centres[uj].isFinite() ||
                    (centres[ui] - centres[uj]).length() >=
                        settle.hulls[ui].radius + settle.hulls[uj].radius)
                    continue;
                const poses::Penetration pen =
                    poses::penetrationOf(posedOf(ui), centres[ui], posedOf(uj), centres[uj]);
                if (pen.depth <= 0.0)
                    continue;
                const Vec3d push = pen.axis * (pen.depth + 1e-3);
                // The share of its half a die going down can take, by the room under it (eased,
                // so the split never jumps from one frame to the next).
                const auto share = [&](std::size_t k, double down) {
                    return down > 0.0 ? std::clamp(room(k) / down, 0.0, 1.0) : 1.0;
                };
                const double si = share(ui, push.y * 0.5), sj = share(uj, -push.y * 0.5);
                const double wi = 0.5 * si + 0.5 * (1.0 - sj);  // i's share of the push
                const Vec3d di = push * -wi, dj = push * (1.0 - wi);
                centres[ui] = centres[ui] + di;
                centres[uj] = centres[uj] + dj;
                isPosed[ui] = isPosed[uj] = 0;
                pushed = true;
            }
        if (!pushed)
            break;
    }
    for (int i = 0; i < n; ++i)
        out[static_cast<std::size_t>(i)].position =
            poses::toF(centres[static_cast<std::size_t>(i)]);
}

bool pushesApply(const DiceSettle& settle, double t) {
    return !settle.toLayout && t < 1.0 && settle.hulls.size() == settle.to.size();
}

// Every die's pose at share t of the motion, on its own.
void unpushedPoses(const DiceSettle& settle, double t, std::vector<DiePose>& out) {
    const int n = static_cast<int>(settle.to.size());
    out.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        out[static_cast<std::size_t>(i)] = dieMotionPose(settle, i, t);
}

// Every die's pose at share t of the motion, kept out of each other (the ends need no such help).
// The pushes need not change smoothly with t: where one changes sides all at once, the track
// keeps the side the dice were pushed to before.
void motionPoses(const DiceSettle& settle, double t, std::vector<DiePose>& out) {
    unpushedPoses(settle, t, out);
    if (pushesApply(settle, t))
        pushApart(settle, t, out);
}

DiePose blendPose(const DiePose& a, const DiePose& b, double u) {
    DiePose pose;
    pose.position = poses::toF(poses::lerp(poses::toD(a.position), poses::toD(b.position), u));
    pose.orientation =
        poses::toF(poses::nlerp(poses::toD(a.orientation), poses::toD(b.orientation), u));
    return pose;
}

double framesNeeded(const std::vector<DiePose>& a, const std::vector<DiePose>& b,
                    const std::vector<double>& widths) {
    double frames = 0.0;
    for (std::size_t i = 0; i < a.size() && i < b.size() && i < widths.size(); ++i) {
        const double move = (poses::toD(b[i].position) - poses::toD(a[i].position)).length();
        frames = std::max(frames, move / (kSettleFrameMove * widths[i]));
        const double turn =
            poses::angleBetween(poses::toD(a[i].orientation), poses::toD(b[i].orientation));
        frames = std::max(frames, turn / kSettleFrameTurn);
    }
    return frames;
}

// How far the middle of the motion from a to b strays from the straight blend of its ends: for
// each die its centre's distance plus the arc its farthest corner makes, as a share of its width.
double strayOf(const DiceSettle& settle, const std::vector<DiePose>& a,
               const std::vector<DiePose>& middle, const std::vector<DiePose>& b,
               const std::vector<double>& widths) {
    double stray = 0.0;
    for (std::size_t i = 0; i < middle.size() && i < widths.size(); ++i) {
        const DiePose blend = blendPose(a[i], b[i], 0.5);
        const double off =
            (poses::toD(middle[i].position) - poses::toD(blend.position)).length() +
            poses::angleBetween(poses::toD(middle[i].orientation), poses::toD(blend.orientation)) *
                settle.hulls[i].radius;
        stray = std::max(stray, off / widths[i]);
    }
    return stray;
}

// The motion as shown: samples of it, each holding every die's pose, at frame times of the shortest
// window. A step takes the frames its share of the window gives it, or as many as its dice need
// to keep within their frame limits where it is faster (a sudden push among them): played at any
// window no shorter, no shown frame moves or turns a die beyond them.
void buildTrack(DiceSettle& settle, const std::vector<double>& widths,
                const std::vector<std::vector<DiePose>>& samples, double frames) {
    settle.track.clear();
    settle.trackFrames.clear();
    if (samples.empty())
        return;
    int extra = kSettleExtraSamples;
    // Starts where the replay left the dice, before any push.
    settle.track = settle.from;
    settle.trackFrames.push_back(0.0);
    std::vector<DiePose> last = settle.from;
    const auto append = [&](const std::vector<DiePose>& poses, double share) {
        const double step = std::max(frames * share, framesNeeded(last, poses, widths));
        if (step <= 0.0)
            return;
        settle.track.insert(settle.track.end(), poses.begin(), poses.end());
        settle.trackFrames.push_back(settle.trackFrames.back() + step);
        last = poses;
    };
    append(samples.front(), 0.0);
    // Where the pushes change sides all at once (a die pushed past the other side of a neighbour),
    // the dice keep the pushes they had instead, fading, and pushed out of each other again from
    // there, until the pushes as they come are within reach again: no die passes through another.
    std::vector<Vec3d> carried;
    const auto keptPushes = [&](double t, double share) {
        std::vector<DiePose> own, kept;
        unpushedPoses(settle, t, own);
        kept = own;
        const double fade = std::pow(kSettlePushFade, share * kSettleSamples);
        for (std::size_t i = 0; i < kept.size() && i < carried.size(); ++i)
            kept[i].position = poses::toF(poses::toD(kept[i].position) + carried[i] * fade);
        if (pushesApply(settle, t))
            pushApart(settle, t, kept);
        std::vector<Vec3d> pushes;
        for (std::size_t i = 0; i < kept.size(); ++i)
            pushes.push_back(poses::toD(kept[i].position) - poses::toD(own[i].position));
        return std::pair{kept, pushes};
    };
    std::function<void(double, double, const std::vector<DiePose>&, int)> through =
        [&](double from, double to, const std::vector<DiePose>& end, int splits) {
            const double share = to - from, middle = 0.5 * (from + to);
            const bool canSplit = splits < kSettleSplits && extra > 0;
            const auto split = [&] {
                std::vector<DiePose> half;
                motionPoses(settle, middle, half);
                through(from, middle, half, splits + 1);
                through(middle, to, end, splits + 1);
            };
            const double needed = framesNeeded(last, end, widths);
            if (carried.empty()) {
                if (canSplit) {
                    std::vector<DiePose> half;
                    motionPoses(settle, middle, half);
                    --extra;
                    if (needed > frames * share ||
                        strayOf(settle, last, half, end, widths) > kSettleStray) {
                        through(from, middle, half, splits + 1);
                        through(middle, to, end, splits + 1);
                        return;
                    }
                }
                if (needed <= frames * share || !pushesApply(settle, to)) {
                    append(end, share);
                    return;
                }
                std::vector<DiePose> own;
                unpushedPoses(settle, from, own);
                for (std::size_t i = 0; i < last.size() && i < own.size(); ++i)
                    carried.push_back(poses::toD(last[i].position) - poses::toD(own[i].position));
            }
            if (!pushesApply(settle, to)) {
                carried.clear();
                append(end, share);
                return;
            }
            auto [kept, pushes] = keptPushes(to, share);
            if (canSplit) {
                extra -= 2;
                if (strayOf(settle, last, keptPushes(middle, 0.5 * share).first, kept, widths) >
                    kSettleStray) {
                    split();
                    return;
                }
            }
            // Back to the pushes as they come once the kept ones have faded into them.
            if (framesNeeded(kept, end, widths) <= kSettleRejoin) {
                carried.clear();
                append(end, share);
            } else {
                carried = std::move(pushes);
                append(kept, share);
            }
        };
    for (int s = 1; s < static_cast<int>(samples.size()); ++s)
        through(static_cast<double>(s - 1) / kSettleSamples,
                static_cast<double>(s) / kSettleSamples, samples[static_cast<std::size_t>(s)], 0);
    if (settle.trackFrames.size() < 2) {
        // Nothing moves: one still step keeps the track playable.
        settle.track.insert(settle.track.end(), last.begin(), last.end());
        settle.trackFrames.push_back(1.0);
    }
}

}  // namespace

void settlePoses(const DiceSettle& settle, double t, std::vector<DiePose>& out) {
    const std::size_t n = settle.to.size();
    if (settle.toLayout || t >= 1.0 || settle.trackFrames.size() < 2 ||
        settle.track.size() != settle.trackFrames.size() * n) {
        if (settle.toLayout || t >= 1.0)
            out = settle.to;
        else
            motionPoses(settle, t, out);
        return;
    }
    out.resize(n);
    const double at = std::clamp(t, 0.0, 1.0) * settle.trackFrames.back();
    const auto next = std::upper_bound(settle.trackFrames.begin(), settle.trackFrames.end(), at);
    const std::size_t b =
        std::clamp<std::size_t>(static_cast<std::size_t>(next - settle.trackFrames.begin()), 1,
                                settle.trackFrames.size() - 1);
    const std::size_t a = b - 1;
    const double span = settle.trackFrames[b] - settle.trackFrames[a];
    const double u = span > 0.0 ? std::clamp((at - settle.trackFrames[a]) / span, 0.0, 1.0) : 1.0;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = blendPose(settle.track[a * n + i], settle.track[b * n + i], u);
}

}  // namespace vaylo
