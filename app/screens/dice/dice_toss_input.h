// The grab-and-toss of the dice over the roller's arena, without a window: which pointer holds
// the dice, the track of the grab, the power a release would give, and what the screen must tell
// the dice controller for each pointer event. The screen feeds it pointer events in arena
// coordinates (logical pixels) and carries out the effect it returns.
//
// Threading: UI thread only.
#pragma once

#include "app/tactile/gesture.h"
#include "app/tactile/pointer_grab.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace vaylo {

struct DiceTossPointerEvent {
    std::int64_t pointer = 0;
    bool isMouse = false;
    bool primaryButton = true;  // a mouse: the primary button is among the pressed ones
    GesturePoint position;
    std::chrono::milliseconds timestamp{0};
};

// What the screen does after one event, in this order: the pickup call on the controller, a
// haptic tick, then a throw with `toss` when given.
struct DiceTossEffect {
    enum class Pickup { none, begin, move, releaseForRoll, cancel };
    Pickup pickup = Pickup::none;
    GesturePoint point;  // begin and move: the pointer normalised to -1..1 across the arena
    bool haptic = false;
    std::optional<GestureStrength> toss;
    bool changed = false;  // the guide or badge must be redrawn
};

// The recent motion of a grab: unit direction (screen axes), energy 0.18..1 and speed in shorter
// sides of the arena per second.
struct DiceTossRecord {
    GesturePoint direction{0.0, -1.0};
    double energy = 0.18;
    double speed = 0.0;
};

class DiceTossInput {
public:
    static constexpr std::size_t kMaxSamples = PointerGrab::kMaxSamples;
    static constexpr double kMoveThreshold = 10.0;
    static constexpr double kMaxPowerThreshold = 0.82;
    static constexpr std::chrono::milliseconds kTailWindow = PointerGrab::kTailWindow;

    // The soft throw of a button press or a release that never left its start.
    static GestureStrength tapThrowGesture();

    // The arena's laid-out size; none (or never set) stands for an arena not laid out yet.
    void setArenaSize(std::optional<GestureSize> size) { m_arena = size; }

    // canStart: the stage is ready and no throw is in flight.
    DiceTossEffect pointerDown(const DiceTossPointerEvent& event, bool canStart);
    DiceTossEffect pointerMove(const DiceTossPointerEvent& event);
    // canToss: the stage is ready and no throw is in flight.
    DiceTossEffect pointerUp(const DiceTossPointerEvent& event, bool canToss);
    DiceTossEffect pointerCancel(const DiceTossPointerEvent& event);
    // Ends the screen's side of a grab (a sheet opens, a release). True when it was holding.
    bool clear();

    bool holding() const { return m_grab.holding(); }
    std::optional<std::int64_t> pointer() const { return m_grab.pointer(); }
    std::optional<GesturePoint> start() const { return m_grab.start(); }
    std::optional<GesturePoint> current() const { return m_grab.current(); }
    bool moved() const { return m_grab.dragged(); }
    double power() const { return m_power; }
    const std::vector<GestureSample>& samples() const { return m_grab.samples(); }

    // "MAX POWER — LET IT RIP!" or "POWER 18% — RELEASE TO TOSS".
    static QString badgeText(double power);

    GesturePoint normalized(GesturePoint point) const;
    DiceTossRecord resolve(GesturePoint point) const;

private:
    std::optional<GestureSize> m_arena;
    PointerGrab m_grab{{.moveThreshold = kMoveThreshold, .minDimensionShare = 0.14}};
    double m_power = 0.18;
};

}  // namespace vaylo
