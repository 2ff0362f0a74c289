#include "app/tactile/poses/coin_replay.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vaylo {

using poses::ConvexHull;
using poses::Quatd;
using poses::Vec3d;

namespace {

// Lift change per frame, as a share of the coin's diameter.
constexpr double kCoinLiftSlope = 0.06;
constexpr double kCoinRestGap = 0.004;
// Samples along the flattening, and how much its lift may change from one to the next: the
// flattening's first frame covers about a sixth of it.
constexpr int kStabilizeSamples = 48;
constexpr double kCoinStabilizeSlope = 0.025;

// The turn that swaps the faces: half over about the coin's own x axis.
const Quatd kFaceSwap{1.0, 0.0, 0.0, 0.0};

Vec3d axisOf(const Quatd& q) {
    return q.rotate({0, 1, 0});
}

// How far the coin at (p, q) must rise to clear the floor and, with the launcher, its boxes.
double clearance(const Vec3d& p, const Quatd& q, bool withLauncher) {
    double lift = std::max(0.0, -(p.y + coinHull().lowestY(q)));
    if (!withLauncher)
        return lift;
    const ConvexHull posed = coinHull().posed(p, q);
    for (const ConvexHull& box : coinLauncherHulls()) {
        if (poses::penetrationDepth(posed, box) <= 0.0)
            continue;
        // Rising clears a box by the height of its top over the coin's lowest point there.
        double top = -std::numeric_limits<double>::infinity();
        for (const Vec3d& v : box.vertices)
            top = std::max(top, v.y);
        double low = std::numeric_limits<double>::infinity();
        for (const Vec3d& v : posed.vertices)
            low = std::min(low, v.y);
        lift = std::max(lift, top - low);
    }
    return lift;
}

}  // namespace

const ConvexHull& coinHull() {
    static const ConvexHull hull = poses::discHull(kCoinRadius, kCoinHalfThickness, 40);
    return hull;
}

const std::vector<ConvexHull>& coinLauncherHulls() {
    static const std::vector<ConvexHull> hulls = [] {
        std::vector<ConvexHull> out;
        for (const CoinColliderBox& box : coinLauncherColliders())
            out.push_back(
                poses::boxHull(poses::toD(box.halfExtents)).posed(poses::toD(box.position), {}));
        return out;
    }();
    return hulls;
}

CoinPose coinRestFrom(const CoinPose& last, bool withLauncher, double* support) {
    Vec3d p = poses::toD(last.position);
    Quatd q = poses::toD(last.orientation);
    if (!p.isFinite() || !q.isFinite()) {
        p = {0, kCoinFloorRestHeight, 0};
        q = {};
    }
    // Laid flat with the least turn, keeping the face that is up and the coin's own yaw.
    const Vec3d axis = axisOf(q).normalized();
    const Vec3d up = axis.y >= 0.0 ? Vec3d{0, 1, 0} : Vec3d{0, -1, 0};
    q = (Quatd::between(axis, up) * q).normalized();
    double base = 0.0;
    std::size_t restsOn = coinLauncherHulls().size();
    if (withLauncher) {
        // On the highest launcher box under the coin that it came down on, its centre moved in
        // over that box so it does not rest on an edge.
        const double lastLowest = p.y + coinHull().lowestY(poses::toD(last.orientation));
        Vec3d over = p;
        for (std::size_t b = 0; b < coinLauncherHulls().size(); ++b) {
            const ConvexHull& box = coinLauncherHulls()[b];
            double hi = -1e9, minX = 1e9, maxX = -1e9, minZ = 1e9, maxZ = -1e9;
            for (const Vec3d& v : box.vertices) {
                hi = std::max(hi, v.y);
                minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
                minZ = std::min(minZ, v.z), maxZ = std::max(maxZ, v.z);
            }
            const double cx = std::clamp(p.x, minX, maxX), cz = std::clamp(p.z, minZ, maxZ);
            const bool under = std::hypot(p.x - cx, p.z - cz) < kCoinRadius;
            if (under && hi <= lastLowest + 0.05 && hi > base) {
                base = hi;
                restsOn = b;
                over = {cx, p.y, cz};
            }
        }
        p.x = over.x;
        p.z = over.z;
    }
    p.y = base + kCoinHalfThickness + kCoinRestGap;
    if (withLauncher) {
        // Aside from any box it would cut into (a post or the plank beside it).
        for (int round = 0; round < 24; ++round) {
            const ConvexHull posed = coinHull().posed(p, q);
            bool moved = false;
            for (std::size_t b = 0; b < coinLauncherHulls().size(); ++b) {
                if (b == restsOn)
                    continue;
                const ConvexHull& box = coinLauncherHulls()[b];
                const double gap = poses::signedGap(posed, box);
                if (gap >= 0.5 * kCoinRestGap)
                    continue;
                Vec3d centre{};
                for (const Vec3d& v : box.vertices)
                    centre = centre + v * (1.0 / static_cast<double>(box.vertices.size()));
                Vec3d away{p.x - centre.x, 0.0, p.z - centre.z};
                away = away.dot(away) > 1e-12 ? away.normalized() : Vec3d{-1, 0, 0};
                p = p + away * (kCoinRestGap - gap + 1e-3);
                moved = true;
                break;
            }
            if (!moved)
                break;
        }
    }
    if (support)
        *support = base;
    CoinPose pose;
    pose.position = poses::toF(p);
    pose.orientation = poses::toF(q);
    return pose;
}

CoinReplay::CoinReplay(const CoinFlipTrajectory& trajectory, bool heads, bool withLauncher)
    : m_frames(trajectory.frames), m_withLauncher(withLauncher) {
    // A pose that is not finite says nothing: the coin holds the last one that did.
    CoinFlipFrame held{physics::Vec3(0, kCoinFloorRestHeight, 0), physics::Quat()};
    for (auto& frame : m_frames) {
        if (frame.position.isFinite() && frame.orientation.isFinite())
            held = frame;
        else
            frame = held;
    }
    if (m_frames.empty())
        m_frames.push_back(held);
    m_swap = coinFaceIsHeads(m_frames.back().orientation) != heads;
    m_lifts.resize(m_frames.size());
    for (std::size_t k = 0; k < m_frames.size(); ++k) {
        const Vec3d p = poses::toD(m_frames[k].position);
        const Quatd q = poses::toD(m_frames[k].orientation);
        m_lifts[k] = p.isFinite() && q.isFinite() ? clearance(p, q, withLauncher) : 0.0;
    }
    const double slope = kCoinLiftSlope * 2.0 * kCoinRadius;
    for (std::size_t k = 1; k < m_lifts.size(); ++k)
        m_lifts[k] = std::max(m_lifts[k], m_lifts[k - 1] - slope);
    for (std::size_t k = m_lifts.size() - 1; k-- > 0;)
        m_lifts[k] = std::max(m_lifts[k], m_lifts[k + 1] - slope);
    m_rest = coinRestFrom(pose(lastStep(), lastStep(), 0.0), withLauncher, &m_restFloor);
    planStabilizeLift();
}

CoinPose CoinReplay::plannedPose(int a, int b, double u) const {
    const int last = lastStep();
    const auto& fa = m_frames[static_cast<std::size_t>(std::clamp(a, 0, last))];
    const auto& fb = m_frames[static_cast<std::size_t>(std::clamp(b, 0, last))];
    CoinPose pose;
    pose.position = poses::toF(poses::lerp(poses::toD(fa.position), poses::toD(fb.position), u));
    pose.orientation =
        poses::toF(poses::nlerp(poses::toD(fa.orientation), poses::toD(fb.orientation), u));
    return pose;
}

CoinPose CoinReplay::pose(int a, int b, double u) const {
    const int last = lastStep();
    a = std::clamp(a, 0, last);
    b = std::clamp(b, 0, last);
    CoinPose pose = plannedPose(a, b, u);
    const double la = m_lifts[static_cast<std::size_t>(a)];
    const double lb = m_lifts[static_cast<std::size_t>(b)];
    pose.position.y = static_cast<float>(pose.position.y + la + (lb - la) * u);
    if (m_swap)
        pose.orientation = poses::toF((poses::toD(pose.orientation) * kFaceSwap).normalized());
    return pose;
}

CoinPose CoinReplay::flattenedPose(double e) const {
    const CoinPose from = pose(lastStep(), lastStep(), 0.0);
    const Quatd q = poses::nlerp(poses::toD(from.orientation), poses::toD(m_rest.orientation), e);
    Vec3d p = poses::lerp(poses::toD(from.position), poses::toD(m_rest.position), e);
    // Turning flat about its centre must not take the rim through what it lands on.
    p.y = std::max(p.y, m_restFloor - coinHull().lowestY(q));
    CoinPose out;
    out.position = poses::toF(p);
    out.orientation = poses::toF(q);
    return out;
}

void CoinReplay::planStabilizeLift() {
    // Where the way down to the rest pose passes through a launcher box, the coin goes over it:
    // the lift is sampled along the way and eased in and out so no frame jumps.
    m_stabilizeLift.assign(kStabilizeSamples + 1, 0.0);
    if (!m_withLauncher)
        return;
    for (int k = 0; k < kStabilizeSamples; ++k) {
        const CoinPose at = flattenedPose(static_cast<double>(k) / kStabilizeSamples);
        m_stabilizeLift[static_cast<std::size_t>(k)] =
            clearance(poses::toD(at.position), poses::toD(at.orientation), true);
    }
    const double slope = kCoinStabilizeSlope;
    for (std::size_t k = 1; k < m_stabilizeLift.size(); ++k)
        m_stabilizeLift[k] = std::max(m_stabilizeLift[k], m_stabilizeLift[k - 1] - slope);
    for (std::size_t k = m_stabilizeLift.size() - 1; k-- > 0;)
        m_stabilizeLift[k] = std::max(m_stabilizeLift[k], m_stabilizeLift[k + 1] - slope);
    m_stabilizeLift.back() = 0.0;  // the rest pose itself is clear
}

CoinPose CoinReplay::stabilizePose(double e) const {
    if (e >= 1.0)
        return m_rest;
    e = std::clamp(e, 0.0, 1.0);
    CoinPose out = flattenedPose(e);
    if (!m_stabilizeLift.empty()) {
        const double at = e * kStabilizeSamples;
        const auto k = static_cast<std::size_t>(std::min(at, kStabilizeSamples - 1.0));
        const double f = at - static_cast<double>(k);
        const double lift = m_stabilizeLift[k] + (m_stabilizeLift[k + 1] - m_stabilizeLift[k]) * f;
        out.position.y = static_cast<float>(out.position.y + lift);
    }
    return out;
}

}  // namespace vaylo
