// One pointer's grab of something to be thrown (the dice over the roller's arena, the race die):
// which pointer holds it, where it was pressed, whether it has travelled far enough to count as
// a drag, and the recent samples whose tail gives the throw's strength.
//
// A press while another pointer holds ends the grab (a second finger belongs to the camera, or
// calls the grab off); the caller cancels its pickup. Events of a pointer that does not hold
// the grab are the caller's to ignore (`owns`). The sample list keeps the press sample first and
// at most kMaxSamples samples, dropping the oldest after the press.
//
// Positions are logical pixels, times milliseconds from any fixed origin. Plain values, no Qt.
// Threading: one thread at a time.
#pragma once

#include "app/tactile/gesture.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vaylo {

class PointerGrab {
public:
    static constexpr std::size_t kMaxSamples = 32;
    static constexpr std::chrono::milliseconds kTailWindow{160};
    // A release closer than this to the last sample adds no sample of its own.
    static constexpr double kReleaseSampleDistance = 0.5;

    struct Tuning {
        // Travel from the press, in logical pixels, past which the grab is a drag.
        double moveThreshold = 10.0;
        // The trace's minimum dimension as a share of the area's shorter side.
        double minDimensionShare = 0.14;
    };

    // What the grab's tail gives at one pointer position: the tail's unit direction (screen
    // axes), the throw's energy (DiceRoll3dResponse::energyFromToss, 0.18..1) and the tail's
    // speed in shorter sides of the area per second.
    struct Toss {
        GesturePoint direction{0.0, -1.0};
        double energy = 0.18;
        double speed = 0.0;
    };

    enum class Press {
        grabbed,    // the pointer holds the grab now
        cancelled,  // another pointer held it: the grab is over
    };

    explicit PointerGrab(Tuning tuning) : m_tuning(tuning) {}

    Press press(std::int64_t pointer, GesturePoint position, std::chrono::milliseconds time);
    // True when `pointer` holds the grab.
    bool owns(std::int64_t pointer) const { return m_pointer == pointer; }
    // A move of the holding pointer: one more sample; past the threshold, a drag.
    void move(GesturePoint position, std::chrono::milliseconds time);
    // The release of the holding pointer: its sample, unless it adds no travel. The grab holds
    // until `clear`, so that the caller can resolve it first.
    void release(GesturePoint position, std::chrono::milliseconds time);
    // Ends the grab. True when a pointer held it.
    bool clear();

    bool holding() const { return m_pointer.has_value(); }
    std::optional<std::int64_t> pointer() const { return m_pointer; }
    std::optional<GesturePoint> start() const { return m_start; }
    // The holding pointer's last position.
    std::optional<GesturePoint> current() const;
    bool dragged() const { return m_dragged; }
    const std::vector<GestureSample>& samples() const { return m_samples; }

    // The tail of the samples over `area` (sides taken as at least 1), with the travel from the
    // press to `point` as the drag.
    Toss resolve(GesturePoint point, GestureSize area) const;
    // A drag's throw: a flick from 0.72 sides per second, else a drag; soft under 0.38 energy,
    // medium under 0.68, else hard.
    static GestureStrength throwOf(const Toss& toss, GesturePoint direction);

private:
    void addSample(GesturePoint position, std::chrono::milliseconds time);

    Tuning m_tuning;
    std::optional<std::int64_t> m_pointer;
    std::optional<GesturePoint> m_start;
    std::chrono::milliseconds m_startTime{0};
    bool m_dragged = false;
    std::vector<GestureSample> m_samples;
};

}  // namespace vaylo
