/*
 * Records one pointer's samples, starting with the constructor's point at time zero, and reads
 * them in two phases. While the pointer moves, followPull latches a pull-back once the drag has
 * gone far enough down and raises the bend from it. On release, launch mixes that bend with the
 * tail flick if a pull-back happened. Otherwise it, like toss, uses the whole path's strength
 * through a GestureTrace built here.
 */
#include "app/tactile/coin_launch_gesture.h"

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace vaylo {

CoinLaunchGesture::CoinLaunchGesture(GesturePoint start)
    : m_samples{GestureSample{start, std::chrono::microseconds(0)}} {}

void CoinLaunchGesture::addSample(GesturePoint position, std::chrono::microseconds elapsed) {
    m_samples.push_back({position, elapsed});
}

std::optional<CoinLauncherHold> CoinLaunchGesture::followPull(GestureSize area) {
    // front() and back() always exist, because the constructor stores the start sample, so this
    // needs no emptiness check.
    const GesturePoint first = m_samples.front().position;
    const GesturePoint position = m_samples.back().position;
    const double dy = position.y - first.y;
    if (!m_pullBack && dy > kPullBackStart)
        m_pullBack = true;
    if (!m_pullBack)
        return std::nullopt;
    const double height = std::max(1.0, area.height);
    // Example: area height 600 and dy 99 give 99 / 198 = 0.5. The max keeps the largest bend
    // reached, so dragging back up never lowers it.
    m_bend = std::max(m_bend, std::clamp(dy / (0.33 * height), 0.0, 1.0));
    // Sideways drift in area widths, scaled by 1.2: dx 100 on a 400-wide area aims 0.3. Unlike the
    // bend, the aim follows the latest sample.
    return CoinLauncherHold{m_bend, (position.x - first.x) / std::max(1.0, area.width) * 1.2};
}

GestureTrace CoinLaunchGesture::trace(GestureSize area) const {
    GestureTrace trace;
    trace.kind = GestureKind::flick;
    trace.size = area;
    trace.minDimension = 0.22 * std::min(area.width, area.height);
    trace.samples = m_samples;
    return trace;
}

double CoinLaunchGesture::travel() const {
    const GesturePoint a = m_samples.front().position;
    const GesturePoint b = m_samples.back().position;
    return std::hypot(b.x - a.x, b.y - a.y);
}

GestureStrength CoinLaunchGesture::pathStrength(GestureSize area) const {
    // Travel is measured from the first to the last sample only, so a path that wanders and
    // returns near its start still counts as a tap.
    return m_samples.size() >= 2 && travel() >= kTapTravel ? trace(area).resolve()
                                                           : GestureStrength::tap();
}

GestureStrength CoinLaunchGesture::toss(GestureSize area) const {
    return pathStrength(area);
}

CoinLaunch CoinLaunchGesture::launch(GestureSize area) const {
    if (!m_pullBack)
        return {pathStrength(area), 0.0};
    // The release's own flick (its last 90 ms going up) and the bend each launch; the stronger
    // leads and the other adds 35 % of itself.
    const GestureStrength tail = trace(area).resolveTail(90ms);
    // Only a tail heading mostly up the screen (direction y below -0.45) counts as a flick.
    const double flickPart = tail.direction.y < -0.45 ? tail.strength : 0.0;
    const double bendPart = 0.72 * m_bend;
    // Example: bend 1 gives 0.72, and a flick of 0.6 adds 0.35 × 0.6, so s = 0.93 and the tier is
    // hard. The bend alone tops out at 0.72, below the 0.74 hard bound, so a hard launch needs a
    // flick.
    const double s =
        std::clamp(std::max(flickPart, bendPart) + 0.35 * std::min(flickPart, bendPart), 0.0, 1.0);
    GestureStrength launch;
    launch.kind = GestureKind::flick;
    launch.tier = s >= 0.74 ? GestureTier::hard : GestureTier::medium;
    launch.strength = s;
    launch.speed = tail.speed;
    // Without a flick there is no tail direction worth keeping, so the launch goes straight up the
    // screen.
    launch.direction = flickPart > 0 ? tail.direction : GesturePoint{0.0, -1.0};
    return {launch, m_bend};
}

}  // namespace vaylo
