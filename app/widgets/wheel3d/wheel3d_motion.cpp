/*
 * Advances the stage's springs by one frame. The elapsed time is clamped and split into small
 * sub-steps, and each sub-step integrates a damped spring by semi-implicit Euler: velocity first,
 * then position from the new velocity. Angular errors are wrapped so each spring turns the short
 * way to its target, and values that come near rest snap exactly onto it.
 */
#include "app/widgets/wheel3d/wheel3d_motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vaylo {
namespace {
constexpr double kMaxSpringFrame = 0.05;
constexpr double kSubStep = 1.0 / 120.0;
// Runs `step` over the frame's elapsed time (at most 0.05 s) in sub-steps of at most 1/120 s.
template <class Step>
void subSteps(double elapsedSeconds, Step step) {
    // A non-finite or negative elapsed time advances nothing. For example, 0.03 s runs three
    // sub-steps of 1/120 s and then one of about 0.005 s.
    double remaining =
        std::isfinite(elapsedSeconds) ? std::clamp(elapsedSeconds, 0.0, kMaxSpringFrame) : 0;
    while (remaining > 0) {
        const double h = std::min(remaining, kSubStep);
        remaining -= h;
        step(h);
    }
}

}  // namespace

double wheel3dWrapAngle(double angle) {
    constexpr double twoPi = 2 * std::numbers::pi;
    double a = std::fmod(angle, twoPi);
    if (a > std::numbers::pi)
        a -= twoPi;
    else if (a < -std::numbers::pi)
        a += twoPi;
    return a;
}

void Wheel3dStageMotion::advanceJelly(double elapsedSeconds, bool reducedMotion) {
    if (reducedMotion) {
        stretch = stretchTarget;
        stretchVelocity = 0;
        direction = directionTarget;
        directionVelocity = 0;
        return;
    }
    subSteps(elapsedSeconds, [this](double h) {
        stretchVelocity += (118 * (stretchTarget - stretch) - 12.5 * stretchVelocity) * h;
        stretch = std::clamp(stretch + stretchVelocity * h, -0.3, 0.58);
        // Wrapping the error makes the spring take the shorter way round: going from 3 to -3 gives
        // an error of about 0.28, not -6.
        const double w = wheel3dWrapAngle(directionTarget - direction);
        directionVelocity += (92 * w - 15.5 * directionVelocity) * h;
        direction = wheel3dWrapAngle(direction + directionVelocity * h);
    });
    // Stretch snaps to zero only once its target is 0, so a stretch that is still held never
    // collapses here.
    if (stretchTarget == 0 && std::abs(stretch) < 0.0003 && std::abs(stretchVelocity) < 0.003) {
        stretch = 0;
        stretchVelocity = 0;
    }
}

void Wheel3dStageMotion::advancePresentation(double elapsedSeconds, bool reducedMotion) {
    if (reducedMotion) {
        presentationAngle = presentationTarget;
        presentationVelocity = 0;
        return;
    }
    subSteps(elapsedSeconds, [this](double h) {
        const double w = wheel3dWrapAngle(presentationTarget - presentationAngle);
        presentationVelocity += (50 * w - 10.5 * presentationVelocity) * h;
        presentationAngle = wheel3dWrapAngle(presentationAngle + presentationVelocity * h);
    });
    // The angle snaps only when both the wrapped error and the velocity are tiny, so a swing
    // passing through the target does not stop there.
    if (std::abs(wheel3dWrapAngle(presentationTarget - presentationAngle)) < 0.0004 &&
        std::abs(presentationVelocity) < 0.003) {
        presentationAngle = presentationTarget;
        presentationVelocity = 0;
    }
}

}  // namespace vaylo
