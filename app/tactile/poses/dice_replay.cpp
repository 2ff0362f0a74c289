#include "app/tactile/poses/dice_replay.h"

#include "app/tactile/plans/dice_sizing.h"
#include "app/tactile/poses/convex_hull.h"
#include "app/tactile/poses/die_symmetry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vaylo {

using poses::Quatd;
using poses::Vec3d;

namespace {

// How fast a lift may grow or shrink from one frame to the next, as a share of the die's width:
// well under the quarter width a shown frame may move beyond the plan.
constexpr double kDiceLiftSlope = 0.06;
// Dice that cut into each other are moved apart by this much more (share of the smaller width).
constexpr double kDiceContactMargin = 0.05;
// Points looked at per frame (the frame itself and the ones on the way to the next).
constexpr int kSamplesPerFrame = 4;

}  // namespace

DiceReplayPace DiceReplayPace::forMotion(bool reducedMotion) {
    // The shortened replay ends a tenth of a second before its cap, leaving the settle window
    // (0.08 s) inside the half second.
    if (reducedMotion)
        return {.capSeconds = 0.5, .marginSeconds = 0.1, .framesPerStep = 4};
    return {.capSeconds = 5.5, .marginSeconds = 0.25, .framesPerStep = 1};
}

double DiceReplayPace::rateNow(double baseRate, double framesLeft, double elapsedSeconds) const {
    // Real seconds the frames left take at rate 1.
    const double left = std::max(0.0, framesLeft) / 60.0 / framesPerStep;
    // Spread over the time until the margin before the cap: recomputed every frame, this plays
    // the rest at an even pace that ends there. A replay still running then (its frames came
    // late) is spread over what is left before the cap itself.
    constexpr double kFrame = 1.0 / 60.0;
    const double time = capSeconds - marginSeconds - elapsedSeconds;
    const double horizon = time > kFrame ? time : std::max(capSeconds - elapsedSeconds, kFrame);
    return std::max(baseRate, left / horizon);
}

bool DiceReplayPace::capped(double elapsedSeconds) const {
    return elapsedSeconds >= capSeconds;
}

double dieWidth(const DiceSpec& spec, int index) {
    return 2.0 * (dieRestHeight(spec, index) - 0.02);
}

DiceReplay::DiceReplay(const DiceSpec& spec, DiceRollTrajectory trajectory,
                       const std::vector<int>* ticketFaces)
    : m_spec(spec), m_trajectory(std::move(trajectory)) {
    m_lastStep = std::max(0, m_trajectory.stepCount() - 1);
    const int dice = std::min(spec.dieCount(), static_cast<int>(m_trajectory.frames.size()));
    const bool swap = ticketFaces && !m_trajectory.matchesTicket;
    m_swaps.assign(static_cast<std::size_t>(dice), Quatd{});
    m_lifts.resize(static_cast<std::size_t>(dice));
    for (int i = 0; i < dice; ++i) {
        const auto& frames = m_trajectory.frames[static_cast<std::size_t>(i)];
        const DieKind kind = spec.dice()[static_cast<std::size_t>(i)];
        if (frames.empty())
            continue;
        if (swap && static_cast<int>(ticketFaces->size()) > i) {
            const int landed = dieFaceUp(kind, frames.back().orientation);
            m_swaps[static_cast<std::size_t>(i)] =
                poses::dieFaceSwap(kind, landed, (*ticketFaces)[static_cast<std::size_t>(i)]);
            m_swapsFaces = m_swapsFaces || m_swaps[static_cast<std::size_t>(i)].w < 1.0 - 1e-12;
        }
    }
    separateDice();
    liftOutOfTable();
}

void DiceReplay::separateDice() {
    const int dice = dieCount();
    m_offsets.resize(static_cast<std::size_t>(dice));
    int frames = std::numeric_limits<int>::max();
    for (int i = 0; i < dice; ++i) {
        const auto count = m_trajectory.frames[static_cast<std::size_t>(i)].size();
        m_offsets[static_cast<std::size_t>(i)].assign(count, Vec3d{});
        frames = std::min(frames, static_cast<int>(count));
    }
    if (dice < 2 || frames <= 0)
        return;
    std::vector<poses::ConvexHull> hulls;
    std::vector<double> widths;
    for (int i = 0; i < dice; ++i) {
        hulls.push_back(poses::dieHull(m_spec.dice()[static_cast<std::size_t>(i)],
                                       diceScaleForSpecAt(m_spec, i)));
        widths.push_back(dieWidth(m_spec, i));
    }
    // Frames whose offsets or lifts changed since they were last looked at (all, at first).
    std::vector<char> dirty(static_cast<std::size_t>(frames), 1);
    std::vector<char> changed(static_cast<std::size_t>(frames), 0);
    // A push given to die i at frame k, eased in and out over the frames around it (a tent whose
    // sides rise at the slope allowed per frame), so no frame jumps. Added straight to the shown
    // offsets, so the frames looked at next already see it.
    const auto ease = [&](int i, int k, const Vec3d& v) {
        const double m = v.length();
        if (!(m > 0.0))
            return;
        const double slope = kDiceLiftSlope * widths[static_cast<std::size_t>(i)];
        auto& out = m_offsets[static_cast<std::size_t>(i)];
        const int reach = static_cast<int>(std::ceil(m / slope));
        for (int f = std::max(0, k - reach); f <= std::min(frames - 1, k + reach); ++f) {
            const double w = std::max(0.0, 1.0 - std::abs(f - k) * slope / m);
            out[static_cast<std::size_t>(f)] = out[static_cast<std::size_t>(f)] + v * w;
            changed[static_cast<std::size_t>(f)] = 1;
        }
    };
    std::vector<poses::ConvexHull> posed(static_cast<std::size_t>(dice));
    std::vector<char> isPosed(static_cast<std::size_t>(dice));
    std::vector<Vec3d> centres(static_cast<std::size_t>(dice));
    std::vector<Quatd> turns(static_cast<std::size_t>(dice));
    // Pushing one pair apart can push a die into a third, a push eases into the frames before it,
    // and lifting a die out of the table can lift it into one above: every frame and a few points
    // on the way to the next (the replay shows the frames between) are looked at again, with the
    // lifts and pushes found so far, until a whole pass over the throw finds nothing to push. A
    // push found between two frames goes to both.
    std::vector<std::vector<double>> lastLifts;
    for (int round = 0; round < 8; ++round) {
        lastLifts = m_lifts;
        liftOutOfTable();
        for (int i = 0; round > 0 && i < dice; ++i)
            for (int f = 0; f < frames; ++f) {
                const auto ui = static_cast<std::size_t>(i), uf = static_cast<std::size_t>(f);
                if (m_lifts[ui][uf] != lastLifts[ui][uf])
                    dirty[uf] = 1;
            }
        bool pushedThisRound = false;
        for (int sample = 0; sample < kSamplesPerFrame * (frames - 1) + 1; ++sample) {
            const int k = sample / kSamplesPerFrame;
            const bool between = sample % kSamplesPerFrame != 0;
            const auto uk = static_cast<std::size_t>(k);
            const auto un = static_cast<std::size_t>(between ? k + 1 : k);
            const double u = static_cast<double>(sample % kSamplesPerFrame) / kSamplesPerFrame;
            if (!dirty[uk] && !dirty[un])
                continue;
            for (int pass = 0; pass < 4; ++pass) {
                for (int i = 0; i < dice; ++i) {
                    const auto ui = static_cast<std::size_t>(i);
                    const auto& f = m_trajectory.frames[ui][uk];
                    const auto& g = m_trajectory.frames[ui][un];
                    const auto& lift = m_lifts[ui];
                    centres[ui] = poses::lerp(poses::toD(f.position), poses::toD(g.position), u) +
                                  poses::lerp(m_offsets[ui][uk], m_offsets[ui][un], u) +
                                  Vec3d{0.0, lift[uk] + (lift[un] - lift[uk]) * u, 0.0};
                    turns[ui] =
                        poses::nlerp(poses::toD(f.orientation), poses::toD(g.orientation), u);
                    isPosed[ui] = 0;
                }
                const auto posedOf = [&](std::size_t i) -> const poses::ConvexHull& {
                    if (!isPosed[i]) {
                        posed[i] = hulls[i].posed(centres[i], turns[i]);
                        isPosed[i] = 1;
                    }
                    return posed[i];
                };
                bool pushed = false;
                for (int i = 0; i < dice; ++i)
                    for (int j = i + 1; j < dice; ++j) {
                        const auto ui = static_cast<std::size_t>(i),
                                   uj = static_cast<std::size_t>(j);
                        if (!centres[ui].isFinite() || !centres[uj].isFinite() ||
                            (centres[ui] - centres[uj]).length() >=
                                hulls[ui].radius + hulls[uj].radius)
                            continue;
                        const poses::Penetration p = poses::penetrationOf(posedOf(ui), centres[ui],
                                                                          posedOf(uj), centres[uj]);
                        if (p.depth <= 0.0)
                            continue;
                        // Apart by a little more than they cut in, so the frames between stay
                        // clear.
                        const double margin = kDiceContactMargin * std::min(widths[ui], widths[uj]);
                        const Vec3d push = p.axis * ((p.depth + margin) / 2.0);
                        ease(i, k, push * -1.0);
                        ease(j, k, push);
                        if (between) {
                            ease(i, k + 1, push * -1.0);
                            ease(j, k + 1, push);
                        }
                        // Moved: posed again on the next pass.
                        centres[ui] = centres[ui] - push;
                        centres[uj] = centres[uj] + push;
                        isPosed[ui] = isPosed[uj] = 0;
                        pushed = true;
                    }
                if (!pushed)
                    break;
                pushedThisRound = true;
            }
        }
        dirty.swap(changed);
        std::fill(changed.begin(), changed.end(), 0);
        if (!pushedThisRound)
            break;
    }
}

void DiceReplay::liftOutOfTable() {
    for (int i = 0; i < dieCount(); ++i) {
        const auto& frames = m_trajectory.frames[static_cast<std::size_t>(i)];
        const auto& offsets = m_offsets[static_cast<std::size_t>(i)];
        const DieKind kind = m_spec.dice()[static_cast<std::size_t>(i)];
        // The plan's own sinking into the table, frame by frame, then widened into a ramp.
        const poses::ConvexHull hull = poses::dieHull(kind, diceScaleForSpecAt(m_spec, i));
        auto& lift = m_lifts[static_cast<std::size_t>(i)];
        lift.assign(frames.size(), 0.0);
        for (std::size_t k = 0; k < frames.size(); ++k) {
            const double low = frames[k].position.y + offsets[k].y +
                               hull.lowestY(poses::toD(frames[k].orientation));
            lift[k] = std::isfinite(low) ? std::max(0.0, -low) : 0.0;
        }
        if (lift.empty())
            continue;
        const double slope = kDiceLiftSlope * dieWidth(m_spec, i);
        for (std::size_t k = 1; k < lift.size(); ++k)
            lift[k] = std::max(lift[k], lift[k - 1] - slope);
        for (std::size_t k = lift.size() - 1; k-- > 0;)
            lift[k] = std::max(lift[k], lift[k + 1] - slope);
    }
}

DiePose DiceReplay::plannedPose(int die, int a, int b, double u) const {
    const auto& frames = m_trajectory.frames[static_cast<std::size_t>(die)];
    const int last = static_cast<int>(frames.size()) - 1;
    const auto& fa = frames[static_cast<std::size_t>(std::clamp(a, 0, last))];
    const auto& fb = frames[static_cast<std::size_t>(std::clamp(b, 0, last))];
    DiePose pose;
    pose.position = poses::toF(poses::lerp(poses::toD(fa.position), poses::toD(fb.position), u));
    pose.orientation =
        poses::toF(poses::nlerp(poses::toD(fa.orientation), poses::toD(fb.orientation), u));
    return pose;
}

DiePose DiceReplay::pose(int die, int a, int b, double u) const {
    const auto& frames = m_trajectory.frames[static_cast<std::size_t>(die)];
    const int last = static_cast<int>(frames.size()) - 1;
    const auto& fa = frames[static_cast<std::size_t>(std::clamp(a, 0, last))];
    const auto& fb = frames[static_cast<std::size_t>(std::clamp(b, 0, last))];
    const auto& lift = m_lifts[static_cast<std::size_t>(die)];
    const double la = lift[static_cast<std::size_t>(std::clamp(a, 0, last))];
    const double lb = lift[static_cast<std::size_t>(std::clamp(b, 0, last))];
    const auto& offsets = m_offsets[static_cast<std::size_t>(die)];
    const Vec3d oa = offsets[static_cast<std::size_t>(std::clamp(a, 0, last))];
    const Vec3d ob = offsets[static_cast<std::size_t>(std::clamp(b, 0, last))];
    Vec3d position =
        poses::lerp(poses::toD(fa.position), poses::toD(fb.position), u) + poses::lerp(oa, ob, u);
    position.y += la + (lb - la) * u;
    const Quatd planned = poses::nlerp(poses::toD(fa.orientation), poses::toD(fb.orientation), u);
    DiePose pose;
    pose.position = poses::toF(position);
    pose.orientation = poses::toF((planned * m_swaps[static_cast<std::size_t>(die)]).normalized());
    return pose;
}

}  // namespace vaylo
