/*
 * Resolves pointer traces into an eased strength. Speed is the straight-line distance from the
 * first to the last sample, in reference lengths per second. A smoothstep over that speed gives a
 * 0..1 strength, and the tier follows from fixed bounds. resolveTail reruns the same resolve on
 * only the recent samples and falls back to the whole trace when too few remain.
 */
#include "app/tactile/gesture.h"

#include <algorithm>
#include <cmath>

namespace vaylo {

namespace {

// A floor for the elapsed time, so two samples with the same timestamp do not divide by zero.
constexpr double kMinSeconds = 1.0 / 240.0;

double smoothstepSpeed(double speed) {
    // Speeds up to 0.12 give 0 and speeds from 2.4 give 1. A speed of 1.26 sits halfway and eases
    // to 0.5.
    const double v = std::clamp((speed - 0.12) / 2.28, 0.0, 1.0);
    return v * v * (3.0 - 2.0 * v);
}

}  // namespace

GestureTier gestureTierFor(double strength) {
    if (strength < 0.16)
        return GestureTier::tap;
    if (strength < 0.42)
        return GestureTier::soft;
    if (strength < 0.74)
        return GestureTier::medium;
    return GestureTier::hard;
}

std::string toString(GestureKind kind) {
    switch (kind) {
        case GestureKind::tap:
            return "GestureKind.tap";
        case GestureKind::drag:
            return "GestureKind.drag";
        case GestureKind::flick:
            return "GestureKind.flick";
    }
    return "GestureKind.?";
}

std::string toString(GestureTier tier) {
    switch (tier) {
        case GestureTier::tap:
            return "GestureTier.tap";
        case GestureTier::soft:
            return "GestureTier.soft";
        case GestureTier::medium:
            return "GestureTier.medium";
        case GestureTier::hard:
            return "GestureTier.hard";
    }
    return "GestureTier.?";
}

GestureStrength GestureTrace::resolve() const {
    if (samples.size() < 2)
        return GestureStrength::tap();
    const GestureSample& first = samples.front();
    const GestureSample& last = samples.back();
    const double seconds =
        std::max(static_cast<double>((last.elapsed - first.elapsed).count()) / 1e6, kMinSeconds);
    const double dx = last.position.x - first.position.x;
    const double dy = last.position.y - first.position.y;
    const double distance = std::hypot(dx, dy);
    // Example: a 400×800 surface with minDimension 0 uses 400. Then 200 px in 0.5 s is speed 1,
    // which eases to about 0.33, a soft tier.
    const double reference = std::max(std::min(size.width, size.height), 2.0 * minDimension);
    double speed = distance / reference / seconds;
    // A surface of no size with no travel would give 0/0; no travel is no speed.
    if (std::isnan(speed))
        speed = 0.0;
    const double strength = smoothstepSpeed(speed);
    const GesturePoint direction =
        distance > 0.001 ? GesturePoint{dx / distance, dy / distance} : GesturePoint{0.0, -1.0};
    // The kind is always flick here, whatever kind the trace carries.
    return {GestureKind::flick, gestureTierFor(strength), strength, speed, direction};
}

GestureStrength GestureTrace::resolveTail(std::chrono::microseconds window) const {
    if (samples.size() < 2)
        return resolve();
    const auto cutoff = samples.back().elapsed - window;
    // The tail keeps the trace's size and minDimension, so its speed uses the same reference
    // length as the whole trace.
    GestureTrace tail{GestureKind::flick, size, minDimension, {}};
    for (const GestureSample& sample : samples) {
        // The cutoff is measured from the last sample's time, so samples with elapsed at or after
        // last minus window are kept.
        if (sample.elapsed >= cutoff)
            tail.samples.push_back(sample);
    }
    return tail.samples.size() >= 2 ? tail.resolve() : resolve();
}

}  // namespace vaylo
