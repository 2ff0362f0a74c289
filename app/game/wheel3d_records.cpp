/*
 * Supports the wheel's presentation outside the spin model: names for the motion phases, a camera
 * framing chosen from the view's aspect ratio, the on-screen position of the rotor centre under
 * that camera, and hashes of camera frames and outcomes. It also turns a slice selection and rotor
 * angle into a wrapped presentation angle. suggestedForAspect builds the frame whose fields
 * rotorCenterOnScreen and hash then read; the other functions stand alone.
 */
#include "app/game/wheel3d_records.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace vaylo {

namespace {

void hashCombine(std::size_t& seed, std::size_t value) {
    // Golden-ratio mix: each value is folded in with shifted copies of the seed, so the result
    // depends on the order of values.
    seed ^= value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
}

double degreesToRadians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

}  // namespace

std::string toString(Wheel3dMotionPhase phase) {
    switch (phase) {
        case Wheel3dMotionPhase::idle:
            return "Wheel3dMotionPhase.idle";
        case Wheel3dMotionPhase::dragging:
            return "Wheel3dMotionPhase.dragging";
        case Wheel3dMotionPhase::coasting:
            return "Wheel3dMotionPhase.coasting";
        case Wheel3dMotionPhase::settling:
            return "Wheel3dMotionPhase.settling";
    }
    // Reached only for a value outside the four enumerators, which is named idle.
    return "Wheel3dMotionPhase.idle";
}

Wheel3dCameraFrame Wheel3dCameraFrame::suggestedForAspect(double aspect) {
    Wheel3dCameraFrame frame;
    frame.targetX = 0;
    frame.targetZ = 0;
    frame.near = 0.1;
    frame.far = 50;
    // NaN compares false everywhere, so it is sent to the middle band explicitly.
    if (!std::isnan(aspect) && aspect < 1.0) {
        frame.fovDegrees = 34;
        frame.cameraX = 0.12;
        frame.cameraY = 0.42;
        // Backs off at least until a 2.21 half-height fits in the 17 degree half field of view
        // (about 7.23); narrower views go further by 5.6/aspect, e.g. 11.2 at aspect 0.5, with
        // aspect clamped to 0.45 so the distance stops near 12.4.
        frame.cameraZ =
            std::max(5.6 / std::clamp(aspect, 0.45, 1.0), 2.21 / std::tan(degreesToRadians(17.0)));
    } else if (std::isnan(aspect) || aspect <= 1.55) {
        frame.fovDegrees = 35;
        frame.cameraX = 0.22;
        frame.cameraY = 0.42;
        // The same fit rule gives about 7.01 here and 6.68 in the wide band, each above its floor.
        frame.cameraZ = std::max(2.21 / std::tan(degreesToRadians(17.5)), 5.7);
    } else {
        frame.fovDegrees = 36;
        frame.cameraX = 0.3;
        frame.cameraY = 0.38;
        frame.cameraZ = std::max(2.17 / std::tan(degreesToRadians(18.0)), 5.2);
    }
    // The target shares the camera's height, so the view looks level.
    frame.targetY = frame.cameraY;
    return frame;
}

Wheel3dScreenPoint Wheel3dCameraFrame::rotorCenterOnScreen(double width, double height) const {
    const double aspect = width / height;

    double fx = targetX - cameraX;
    double fy = targetY - cameraY;
    double fz = targetZ - cameraZ;
    const double fLength = std::sqrt(fx * fx + fy * fy + fz * fz);
    fx /= fLength;
    fy /= fLength;
    fz /= fLength;

    // The right vector is forward crossed with world up (0, 1, 0); looking straight up or down it
    // vanishes, so the x axis is used instead.
    double rx = -fz;
    double ry = 0;
    double rz = fx;
    const double rLength = std::sqrt(rx * rx + rz * rz);
    if (rLength < 1e-9) {
        rx = 1;
        rz = 0;
    } else {
        rx /= rLength;
        rz /= rLength;
    }
    // u = r x f
    const double ux = ry * fz - rz * fy;
    const double uy = rz * fx - rx * fz;
    const double uz = rx * fy - ry * fx;

    // Projects the point (0, 0.04, 0) as the rotor centre; depth is measured along forward, and t
    // is the view's half-height at that depth.
    const double dx = 0.0 - cameraX;
    const double dy = 0.04 - cameraY;
    const double dz = 0.0 - cameraZ;
    const double depth = fx * dx + fy * dy + fz * dz;
    const double t = std::tan(degreesToRadians(fovDegrees) / 2.0) * depth;
    const double right = rx * dx + ry * dy + rz * dz;
    const double up = ux * dx + uy * dy + uz * dz;
    // x maps from [-aspect*t, aspect*t] to [0, width]; y is flipped because screen y grows
    // downward.
    return {(right / (aspect * t) / 2.0 + 0.5) * width, (0.5 - up / t / 2.0) * height};
}

std::size_t Wheel3dCameraFrame::hash() const {
    std::size_t seed = 0;
    // All nine fields go in fixed order, so equal frames hash equal.
    for (const double value :
         {fovDegrees, cameraX, cameraY, cameraZ, targetX, targetY, targetZ, near, far}) {
        hashCombine(seed, std::hash<double>{}(value));
    }
    return seed;
}

double wheel3dPresentationAngleForSelection(int sliceIndex, int sliceCount, double angle) {
    constexpr double twoPi = 2.0 * std::numbers::pi;
    double offset = 0;
    // With seven or more slices the offset is the slice's angle plus a quarter turn, moved half a
    // turn when its cosine is negative; slice 2 of 8 gives pi, which becomes 2*pi.
    if (sliceCount >= 7) {
        const double c = sliceIndex * twoPi / sliceCount + std::numbers::pi / 2.0;
        offset = std::cos(c) < 0 ? c + std::numbers::pi : c;
    }
    // The result is -angle - offset wrapped into (-pi, pi].
    double x = std::fmod(-angle - offset, twoPi);
    if (x < 0) {
        x += twoPi;
    }
    if (x >= twoPi) {
        x = 0;
    }
    if (x > std::numbers::pi) {
        x -= twoPi;
    }
    return x;
}

}  // namespace vaylo

std::size_t std::hash<vaylo::Wheel3dOutcome>::operator()(
    const vaylo::Wheel3dOutcome& outcome) const noexcept {
    std::size_t seed = std::hash<int>{}(outcome.sliceIndex);
    const auto text = [](const std::optional<std::string>& value) -> std::size_t {
        // An absent string hashes to a fixed value; each part is mixed in like hashCombine, so
        // label and requestId count in order.
        return value ? std::hash<std::string>{}(*value) : 0x5A17u;
    };
    seed ^= text(outcome.label) + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
    seed ^= text(outcome.requestId) + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
    return seed;
}
