// The shown poses of a planned coin flip. The coin is drawn as its planned pose turned half over
// about its own diameter when the plan lands on the other face than the ticket's: the shape maps
// onto itself, so the drawn coin fills exactly the planned body's space at every frame while its
// faces are swapped from the release on. Where the plan's own contact sinks the rim into the
// floor (or a launcher box), the shown coin is lifted out of it, eased over neighbouring frames.
// At the end it is laid flat, on the floor or on the launcher, clear of every launcher box.
//
// A plain value built once per flip. Any thread.
#pragma once

#include "app/tactile/plans/coin_flip_plan.h"
#include "app/tactile/poses/convex_hull.h"
#include "app/tactile/poses/die_rest.h"

#include <vector>

namespace vaylo {

inline constexpr double kCoinRadius = 0.47;
inline constexpr double kCoinHalfThickness = 0.084;
inline constexpr double kCoinFloorRestHeight = 0.088;
inline constexpr double kCoinOnLauncherAbove = 0.6;

using CoinPose = DiePose;

// The coin's shape and the launcher boxes where the room model draws them.
const poses::ConvexHull& coinHull();
const std::vector<poses::ConvexHull>& coinLauncherHulls();

class CoinReplay {
public:
    // heads: the ticket's face. withLauncher: the launcher stays in the room (the flip ends on it),
    // so the coin keeps out of its boxes.
    CoinReplay(const CoinFlipTrajectory& trajectory, bool heads, bool withLauncher);

    int lastStep() const { return static_cast<int>(m_frames.size()) - 1; }
    bool swapsFaces() const { return m_swap; }
    // Shown pose between frames a and b at fraction u.
    CoinPose pose(int a, int b, double u) const;
    CoinPose plannedPose(int a, int b, double u) const;

    // The flattening after the last frame: from the last shown pose to the rest pose, at eased
    // share e (0..1), never through the floor or a launcher box.
    CoinPose restPose() const { return m_rest; }
    CoinPose stabilizePose(double e) const;

private:
    CoinPose flattenedPose(double e) const;
    void planStabilizeLift();

    std::vector<CoinFlipFrame> m_frames;
    bool m_swap = false;
    bool m_withLauncher = false;
    std::vector<double> m_lifts;
    CoinPose m_rest;
    double m_restFloor = 0.0;
    std::vector<double> m_stabilizeLift;
};

// The rest pose of a coin laid flat from pose `last`, on the floor or, with the launcher, on top
// of what lies under it, clear of the launcher boxes; `support` gets the height it rests on.
CoinPose coinRestFrom(const CoinPose& last, bool withLauncher, double* support = nullptr);

}  // namespace vaylo
