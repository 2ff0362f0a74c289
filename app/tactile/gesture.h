// Gesture records: pointer samples of one gesture and the strength they resolve to. Screens build
// traces from pointer events; launch plans consume the resolved strength.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace vaylo {

enum class GestureKind { tap, drag, flick };
enum class GestureTier { tap, soft, medium, hard };

std::string toString(GestureKind kind);  // "GestureKind.flick"
std::string toString(GestureTier tier);  // "GestureTier.soft"

// A 2D vector in logical pixels (screen axes: x right, y down).
struct GesturePoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const GesturePoint&) const = default;
};

struct GestureSize {
    double width = 0.0;
    double height = 0.0;
};

struct GestureSample {
    GesturePoint position;
    std::chrono::microseconds elapsed{0};  // since the gesture began
};

struct GestureStrength {
    GestureKind kind = GestureKind::tap;
    GestureTier tier = GestureTier::tap;
    double strength = 0.0;              // eased, 0..1
    double speed = 0.0;                 // reference lengths per second, unbounded
    GesturePoint direction{0.0, -1.0};  // unit, screen axes; (0, -1) is up the screen

    // The one strength of a gesture too short to measure.
    static GestureStrength tap() {
        return {GestureKind::tap, GestureTier::tap, 0.08, 0.0, {0.0, -1.0}};
    }

    bool operator==(const GestureStrength&) const = default;
};

// Tier of an eased strength; each lower bound (0.16 soft, 0.42 medium, 0.74 hard) is inclusive.
GestureTier gestureTierFor(double strength);

struct GestureTrace {
    GestureKind kind = GestureKind::flick;
    GestureSize size;
    // Twice this length is the floor of the reference length.
    double minDimension = 0.0;
    std::vector<GestureSample> samples;  // arrival order, oldest first

    // Strength of the whole trace, from its first and last sample only.
    GestureStrength resolve() const;
    // Strength of the samples within `window` of the last one (the whole trace when fewer than
    // two fall inside it).
    GestureStrength resolveTail(std::chrono::microseconds window) const;
};

}  // namespace vaylo
