#include "app/tactile/poses/dice_settle_parts.h"

#include "app/tactile/poses/convex_hull.h"

#include <algorithm>
#include <cmath>

namespace vaylo {

using poses::ConvexHull;
using poses::Quatd;
using poses::Vec3d;

namespace {

using settle_parts::kDiceRestGap;

// What die i may not go below at eased share e of the motion: what it rests on, or, where it
// starts lower (moving onto another die), a floor that rises to it.
double floorAt(const DiceSettle& settle, std::size_t i, double e) {
    double floor = settle.floor[i];
    if (i < settle.startLowest.size() && settle.startLowest[i] < floor)
        floor = settle.startLowest[i] + (floor - settle.startLowest[i]) * e;
    return floor;
}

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
    const double floor = floorAt(settle, i, e);
    const double low = settle.hulls[i].lowestY(q);
    p.y = std::max(p.y, floor - low + kDiceRestGap * e);
    DiePose pose;
    pose.position = poses::toF(p);
    pose.orientation = poses::toF(q);
    return pose;
}

}  // namespace

namespace settle_parts {

void pushApart(const DiceSettle& settle, double t, std::vector<DiePose>& out) {
    const int n = static_cast<int>(out.size());
    // What each die may not go below at this moment (as dieMotionPose keeps it).
    const double c = std::clamp(t, 0.0, 1.0);
    const double e = c * c * (3.0 - 2.0 * c);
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
        return std::max(0.0,
                        centres[i].y + settle.hulls[i].lowestY(turns[i]) - floorAt(settle, i, e));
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

void unpushedPoses(const DiceSettle& settle, double t, std::vector<DiePose>& out) {
    const int n = static_cast<int>(settle.to.size());
    out.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        out[static_cast<std::size_t>(i)] = dieMotionPose(settle, i, t);
}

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

}  // namespace settle_parts

void settlePoses(const DiceSettle& settle, double t, std::vector<DiePose>& out) {
    const std::size_t n = settle.to.size();
    if (settle.toLayout || t >= 1.0 || settle.trackFrames.size() < 2 ||
        settle.track.size() != settle.trackFrames.size() * n) {
        if (settle.toLayout || t >= 1.0)
            out = settle.to;
        else
            settle_parts::motionPoses(settle, t, out);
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
        out[i] = settle_parts::blendPose(settle.track[a * n + i], settle.track[b * n + i], u);
}

}  // namespace vaylo
