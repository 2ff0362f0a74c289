/*
 * Turns a gesture into a coin's launch plan and velocities, and holds the physics-free pieces the
 * flip simulation shares: the face test, the step limit, the impact spacing and the collider
 * tables. fromGesture draws from its own generator seeded by the caller, so one gesture and seed
 * always give one plan. coinLaunchVelocities turns that plan into body velocities, mirrored by a
 * spin sign and scaled by a spin scale. sandboxCoinToss instead advances the generator it is
 * handed. CoinImpactRecorder keeps state across offers: the step of the last impact it accepted.
 */
#include "app/tactile/plans/coin_flip_plan.h"

#include <algorithm>
#include <cmath>

namespace vaylo {

namespace {

// A NaN strength plans as 0. Every other value is clamped to 0..1, which keeps pow and the bounce
// count in range.
double clampedStrength(double strength) {
    return std::isnan(strength) ? 0.0 : std::clamp(strength, 0.0, 1.0);
}

// A direction with a NaN or infinite part says nothing: it counts as straight up the screen.
GesturePoint usableDirection(const GesturePoint& direction) {
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y))
        return {0.0, -1.0};
    return direction;
}

}  // namespace

// The draws come in a fixed order: j first, then f and g for a tap, or g alone otherwise.
// Reordering them changes every plan for a given seed.
CoinLaunchPlan CoinLaunchPlan::fromGesture(const GestureStrength& gesture, std::int64_t seed) {
    SeededRandom random(static_cast<std::uint64_t>(seed));
    const double s = clampedStrength(gesture.strength);
    const GesturePoint direction = usableDirection(gesture.direction);
    const double side = std::clamp(direction.x, -1.0, 1.0);
    // Screen y points down: a flick up the screen is up = 1.
    const double up = std::clamp(-direction.y, -0.35, 1.0);
    // When nextDouble gives 0..1, j is a jitter in -1..1, centred on zero.
    const double j = 2.0 * random.nextDouble() - 1.0;
    CoinLaunchPlan plan;
    plan.strength = s;
    // A tap ignores strength and direction for its velocities; the strength is still stored in the
    // plan.
    if (gesture.tier == GestureTier::tap) {
        const double f = random.nextDouble();
        const double g = random.nextDouble();
        // lift runs 1.75..2.25, so vy runs from about 2.73 to 3.51.
        const double lift = 1.75 + 0.5 * f;
        plan.vx = 0.08 * j;
        plan.vy = 1.558 * lift;
        plan.vz = 0.24;
        plan.spin = 1.6 * lift + 0.5 * g;
        plan.energy = 0.06;
        plan.bounces = 1;
        return plan;
    }
    // Example: s 0 gives 2.2 and s 1 gives 13.7. For s 0.5, 0.5^1.35 is about 0.392, so length is
    // about 2.2 + 4.51 = 6.71.
    const double length = 2.2 + 11.5 * std::pow(s, 1.35);
    const double g = random.nextDouble();
    plan.vx = side * (0.5 + 2.1 * s) + 0.14 * j;
    // up lies in -0.35..1, so vy is between 0.703 and 1.0 times length.
    plan.vy = (0.78 + 0.22 * up) * length;
    plan.vz = 0.7 + 2.8 * s + 0.22 * g;
    plan.spin = 1.9 * length + 1.2 * j;
    plan.energy = 0.12 + 0.88 * s;
    // Example: s 0 gives 1 bounce, s 0.5 gives round(2) + 1 = 3, and s 1 gives 5.
    plan.bounces = 1 + static_cast<int>(std::round(4.0 * s));
    return plan;
}

CoinTossImpulse coinLaunchVelocities(const CoinLaunchPlan& plan, int spinSign, double spinScale) {
    return {{plan.vx, plan.vy, plan.vz * spinSign},
            {0.35 * plan.spin * spinScale, 1.7 * plan.vx, -plan.spin * spinSign * spinScale}};
}

// This advances the caller's generator by two draws for a tap and by one otherwise.
CoinTossImpulse sandboxCoinToss(const GestureStrength& gesture, SeededRandom& random) {
    const double s = clampedStrength(gesture.strength);
    const double j = 2.0 * random.nextDouble() - 1.0;
    if (gesture.tier == GestureTier::tap) {
        const double c = random.nextDouble();
        return {{0.4 * j, 1.6, 0.25 * j}, {3.2 + 1.6 * c, 1.2 * j, 1.8 * j}};
    }
    const GesturePoint direction = usableDirection(gesture.direction);
    const double side = std::clamp(direction.x, -1.0, 1.0);
    // Not negated: a flick up the screen sends the coin toward -z.
    const double down = std::clamp(direction.y, -1.0, 1.0);
    // k is the sign of j; a j of exactly 0 gives +1.
    const double k = j >= 0.0 ? 1.0 : -1.0;
    return {{(0.9 + 3.2 * s) * side + 0.18 * j, 1.8 + 4.6 * s, down * (0.8 + 2.4 * s)},
            {4.0 + 14.0 * s + 1.4 * j, 2.4 * side, (2.2 + 7.0 * s) * k}};
}

// The comparison is >=, so a coin whose axis lies exactly level counts as heads.
bool coinFaceIsHeads(const physics::Quat& orientation) {
    return rotate(orientation, {0.0, 1.0, 0.0}).y >= 0.0f;
}

// strength is not clamped here. Example: 0.5 gives (1.375 + 1.65 + 3.5) * 60 = 391.5, which rounds
// up to 392 steps.
int coinStepLimit(double strength) {
    const CoinFlipTuning& tuning = kCoinFlipTuning;
    return static_cast<int>(std::ceil(
        (tuning.flightSecondsPerStrength * strength + tuning.flightSeconds + tuning.settleSeconds) /
        tuning.stepSeconds));
}

// A NaN speed fails the negated >= test and is rejected. Spacing counts from the last accepted
// impact: with impacts offered at steps 0, 4 and 6, step 0 is kept, step 4 is dropped and step 6
// is kept. The stored step is completedSteps + 1, the frame that impact appears in.
bool CoinImpactRecorder::offer(double impactVelocityAlongNormal, int completedSteps) {
    const double speed = std::abs(impactVelocityAlongNormal);
    if (!(speed >= kCoinFlipTuning.impactMinSpeed) ||
        completedSteps - m_lastStep < kCoinFlipTuning.impactSpacingSteps)
        return false;
    m_lastStep = completedSteps;
    m_impacts.push_back({completedSteps + 1, speed});
    return true;
}

// A function-local static, built on the first call; the reference stays valid for the rest of the
// program. The floor's top sits at y 0 and the ceiling's underside at 9.42. The walls' inner faces
// sit at x ±3.4 and z ±2.9, the bounds coinInsideRoom tests.
const std::array<CoinColliderBox, 6>& coinRoomColliders() {
    static const std::array<CoinColliderBox, 6> boxes{{
        {{3.5, 0.08, 3}, {0, -0.08, 0}},
        {{0.08, 4.75, 3}, {-3.48, 4.75, 0}},
        {{0.08, 4.75, 3}, {3.48, 4.75, 0}},
        {{3.5, 4.75, 0.08}, {0, 4.75, -2.98}},
        {{3.5, 4.75, 0.08}, {0, 4.75, 2.98}},
        {{3.5, 0.08, 3}, {0, 9.5, 0}},
    }};
    return boxes;
}

const std::array<CoinColliderBox, 4>& coinLauncherColliders() {
    static const std::array<CoinColliderBox, 4> boxes{{
        {{0.95, 0.07, 0.5}, {0.85, 0.07, 0}},
        {{0.22, 0.56, 0.22}, {1.55, 0.7, 0}},
        {{0.875, 0.0275, 0.25}, {0.75, 1.3275, 0}},
        {{0.36, 0.03625, 0.36}, {0, 1.37625, 0}},
    }};
    return boxes;
}

}  // namespace vaylo
