// One pointer's path over the coin room and what it launches. A drag that starts down the screen
// is a pull-back: the launcher bends with it and aims with its sideways drift, and its release
// launches from the bend, harder still when it ends in an upward flick. Any other release is a
// tap's hop or a flick whose strength follows the whole path; in the playground the same path
// tosses the live coin.
//
// Positions are the coin area's logical pixels (y down), times are since the gesture began.
// Plain value type; no Qt.
#pragma once

#include "app/tactile/gesture.h"

#include <chrono>
#include <optional>
#include <vector>

namespace vaylo {

// What a held pull-back shows: the launcher's bend (0..1) and aim (sideways, in area widths).
struct CoinLauncherHold {
    double bend = 0.0;
    double aim = 0.0;
};

// A released gesture's flip: its strength and the bend it was launched from (0 without one).
struct CoinLaunch {
    GestureStrength strength;
    double pull = 0.0;
};

class CoinLaunchGesture {
public:
    // A drag further down than this (logical pixels) starts the pull-back.
    static constexpr double kPullBackStart = 12.0;
    // A path shorter than this (logical pixels) is a tap.
    static constexpr double kTapTravel = 10.0;

    explicit CoinLaunchGesture(GesturePoint start);

    void addSample(GesturePoint position, std::chrono::microseconds elapsed);
    // Follows the latest sample while a flip may start: the launcher's hold while pulling back,
    // none before the drag has gone down far enough. The bend never eases back within a gesture.
    std::optional<CoinLauncherHold> followPull(GestureSize area);

    bool pullingBack() const { return m_pullBack; }
    double bend() const { return m_bend; }
    const std::vector<GestureSample>& samples() const { return m_samples; }

    // The flip the released gesture launches.
    CoinLaunch launch(GestureSize area) const;
    // The toss the released gesture gives the coin in the playground.
    GestureStrength toss(GestureSize area) const;

private:
    GestureTrace trace(GestureSize area) const;
    double travel() const;
    // The whole path's strength, a tap's when it barely moved.
    GestureStrength pathStrength(GestureSize area) const;

    std::vector<GestureSample> m_samples;
    bool m_pullBack = false;
    double m_bend = 0.0;
};

}  // namespace vaylo
