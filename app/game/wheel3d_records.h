// Immutable values passed between the wheel's spin model, its controller and 3D stage, and the
// wheel screen. All are plain values: built once, copied freely, never changed in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vaylo {

// The slice a spin is to end on. The screen fills label and request id; the spin model makes
// index-only outcomes for free settles.
struct Wheel3dOutcome {
    int sliceIndex = 0;
    std::optional<std::string> label;
    std::optional<std::string> requestId;

    bool operator==(const Wheel3dOutcome&) const = default;
};

enum class Wheel3dMotionPhase { idle, dragging, coasting, settling };

// "Wheel3dMotionPhase.coasting" and so on.
std::string toString(Wheel3dMotionPhase phase);

// The spin model's presentation state after one operation.
struct Wheel3dSnapshot {
    double angle = 0;
    double velocity = 0;
    double energy = 0;
    double pointerDeflection = 0;
    double tiltX = 0;
    double tiltY = 0;
    double scaleX = 1;
    double scaleY = 1;
    double scaleZ = 1;
    double lift = 0;
    double pointerOffsetX = 0;
    double pointerOffsetY = 0;
    double pointerTwist = 0;
    double pointerSquash = 0;
    double cameraPush = 0;
    double cameraOffsetX = 0;
    double cameraOffsetY = 0;
    double glow = 0;
    double bounce = 0;
    int selectedIndex = 0;
    Wheel3dMotionPhase phase = Wheel3dMotionPhase::idle;
    bool reducedMotion = false;

    bool operator==(const Wheel3dSnapshot&) const = default;
};

// One slice boundary passed under the pointer: the slice that has just come under it, and the
// model's energy at that moment (the screen scales haptics and ticks by it).
struct Wheel3dDetentEvent {
    int sliceIndex = 0;
    double energy = 0;

    bool operator==(const Wheel3dDetentEvent&) const = default;
};

// The rotor has come to rest, exactly on the centre of the outcome's slice.
struct Wheel3dSettleEvent {
    Wheel3dOutcome outcome;
    bool targeted = false;
    double angle = 0;

    bool operator==(const Wheel3dSettleEvent&) const = default;
};

// What every spin-model operation returns.
struct Wheel3dAdvanceResult {
    Wheel3dSnapshot snapshot;
    std::vector<Wheel3dDetentEvent> detents;
    std::optional<Wheel3dSettleEvent> settled;
};

// One slice as the stage draws it; color is 32-bit ARGB.
struct Wheel3dSlice {
    std::string id;
    std::string label;
    std::uint32_t color = 0;

    bool operator==(const Wheel3dSlice&) const = default;
};

// The stage's request for one slice's material while it builds the rotor.
struct Wheel3dSliceMaterialContext {
    int index = 0;
};

struct Wheel3dScreenPoint {
    double x = 0;
    double y = 0;
};

// Where the stage's perspective camera stands.
struct Wheel3dCameraFrame {
    double fovDegrees = 35;
    double cameraX = 0;
    double cameraY = 0;
    double cameraZ = 0;
    double targetX = 0;
    double targetY = 0;
    double targetZ = 0;
    double near = 0.1;
    double far = 50;

    // Camera placement for a view of aspect = width / height: portrait, middle and wide bands.
    static Wheel3dCameraFrame suggestedForAspect(double aspect);

    // Pixel position (origin top left, y down) of the rotor's hub point (0, 0.04, 0).
    Wheel3dScreenPoint rotorCenterOnScreen(double width, double height) const;

    // The other four fields never differ between frames the system makes.
    bool operator==(const Wheel3dCameraFrame& other) const {
        return fovDegrees == other.fovDegrees && cameraX == other.cameraX &&
               cameraY == other.cameraY && cameraZ == other.cameraZ && targetY == other.targetY;
    }

    std::size_t hash() const;
};

// The angle by which the stage turns the whole wheel assembly once a spin has settled at rotor
// angle `angle` on slice `sliceIndex`; in (-pi, pi].
double wheel3dPresentationAngleForSelection(int sliceIndex, int sliceCount, double angle);

}  // namespace vaylo

template <>
struct std::hash<vaylo::Wheel3dOutcome> {
    std::size_t operator()(const vaylo::Wheel3dOutcome& outcome) const noexcept;
};

template <>
struct std::hash<vaylo::Wheel3dCameraFrame> {
    std::size_t operator()(const vaylo::Wheel3dCameraFrame& frame) const noexcept {
        return frame.hash();
    }
};
