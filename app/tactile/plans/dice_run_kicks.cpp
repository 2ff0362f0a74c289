/*
 * Works out every die's starting state from a launch plan and the run's generator, then moves the
 * whole cluster clear of the inner walls. Each die takes 13 draws in a fixed order (spread, x
 * jitter, height, z jitter, three for orientation, speed, two side speeds, three spins), whichever
 * start it gets, so the same seed gives the same launch. diceRunLimits turns tuned seconds into
 * whole steps. landingNudge, tiltFix and tiltRescue build the kicks the loop hands a die, each
 * aimed by horizontalDirectionToCentre; only tiltFix leaves the generator alone.
 */
#include "app/tactile/plans/dice_run_kicks.h"

#include "app/tactile/plans/dice_roll_support.h"
#include "app/tactile/plans/dice_run_tuning.h"
#include "app/tactile/plans/dice_sizing.h"
#include "app/tactile/plans/dice_world.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vaylo {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Below these squared lengths a turn axis or a hop direction is left as it is, not normalised.
constexpr double kMinAxisLengthSq = 1e-10;
constexpr double kMinDirectionLengthSq = 1e-6;
// Another die at the same spot gives no direction to hop away from.
constexpr double kMinCrowdDistance = 1e-6;

int stepsFor(double seconds) {
    // Rounded up, so any fraction of a step counts in full: 4.5 s gives 270 steps.
    return static_cast<int>(std::ceil(seconds * kDiceRunTuning.limits.stepsPerSecond));
}

// Moves the whole launch cluster, unchanged in shape, so that no die starts in or beyond an
// inner wall, wherever the held offset put it and however large the set. A cluster already
// inside is left exactly as it is.
void keepLaunchInsideInnerWalls(const DiceSpec& spec, std::vector<DieLaunchState>& states) {
    // Starting at 0 keeps a cluster that is inside from producing a shift. maxX is the farthest
    // overshoot past +11.9 and minX the farthest past -11.9, each counted at the die's bounding
    // radius.
    double minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    for (std::size_t i = 0; i < states.size(); ++i) {
        // spec.dice() and states share one order and size, since states were built from this spec.
        const double r = dieBoundingRadius(spec.dice()[i], states[i].scale);
        const auto& p = states[i].position;
        minX = std::min(minX, p.x - r + kInnerWallFace);
        maxX = std::max(maxX, p.x + r - kInnerWallFace);
        minZ = std::min(minZ, p.z - r + kInnerWallFace);
        maxZ = std::max(maxZ, p.z + r - kInnerWallFace);
    }
    // Overshoot past a wall on one side is taken back; the cluster is narrower than the table.
    const double shiftX = maxX > 0 ? -maxX : (minX < 0 ? -minX : 0.0);
    const double shiftZ = maxZ > 0 ? -maxZ : (minZ < 0 ? -minZ : 0.0);
    // A cluster already inside keeps its exact positions.
    if (shiftX == 0.0 && shiftZ == 0.0)
        return;
    for (auto& state : states)
        state.position = {state.position.x + shiftX, state.position.y, state.position.z + shiftZ};
}

}  // namespace

std::vector<DieLaunchState> diceLaunchStates(const DiceSpec& spec, const DiceLaunchPlan& plan,
                                             SeededRandom& random,
                                             const std::optional<std::vector<int>>& startFaces,
                                             bool gentleDrop, double spinScale,
                                             bool reducedMotion) {
    const DiceRunTuning::Launch& tuning = kDiceRunTuning.launch;
    // Along the throw and across it.
    const double alongX = std::cos(plan.angle), alongZ = std::sin(plan.angle);
    const double acrossX = -std::sin(plan.angle), acrossZ = std::cos(plan.angle);

    double speedFactor = 1.0, height = plan.lift, upSpeed = plan.upSpeed;
    double spin = plan.spin * spinScale;
    // gentleDrop only counts with start faces; a free throw keeps the plan's lift, up speed and
    // spin, the spin scaled.
    if (startFaces && gentleDrop) {
        speedFactor = tuning.gentleSpeedFactor, height = tuning.gentleHeight;
        upSpeed = tuning.gentleUpSpeed;
        spin = std::min(plan.spin * spinScale, tuning.gentleMaxSpin);
    } else if (startFaces) {
        speedFactor = tuning.ticketSpeedFactor;
        // The ticket height is capped: a lift of 20 gives min(11, 9) = 9.
        height = std::min(plan.lift * tuning.ticketHeightFactor, tuning.ticketMaxHeight);
        upSpeed = std::min(plan.upSpeed * tuning.ticketUpSpeedFactor, tuning.ticketMaxUpSpeed);
        spin = std::min(plan.spin * spinScale, tuning.ticketMaxSpin);
    }

    std::vector<DieLaunchState> states;
    const int n = spec.dieCount();
    states.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const DieKind kind = spec.dice()[static_cast<std::size_t>(i)];
        DieLaunchState state;
        // Where the die starts across and along the throw. A set keeps its cluster's layout;
        // the draw is taken all the same, so every set draws alike.
        const double spreadDraw = random.nextDouble();
        double across = 0.0, along = 0.0, jitter = tuning.singleDieJitter;
        // A lone die sits up to 1.2 either side across the throw; a draw of 0.5 centres it. In a
        // set, the cluster offset's x runs across the throw and its z along it.
        if (n == 1) {
            across = (spreadDraw - 0.5) * tuning.singleDieSpread;
        } else {
            const physics::Vec3 offset = diceClusterOffset(spec, i);
            across = offset.x, along = offset.z, jitter = tuning.clusterJitter;
        }
        state.scale = diceScaleForSpecAt(spec, i);
        const double jitterX = random.nextDouble();
        const double heightDraw = random.nextDouble();
        const double jitterZ = random.nextDouble();
        state.position = {
            acrossX * across + plan.offsetX + alongX * along + (jitterX - 0.5) * jitter,
            heightDraw * tuning.extraHeight + height,
            acrossZ * across + plan.offsetZ + alongZ * along + (jitterZ - 0.5) * jitter};
        state.linearDamping = reducedMotion ? tuning.reducedMotionDamping : tuning.linearDamping;
        state.angularDamping = reducedMotion ? tuning.reducedMotionDamping : tuning.angularDamping;
        // Start faces shorter than the set throw std::out_of_range.
        if (startFaces) {
            state.orientation =
                orientationWithFaceUp(kind, startFaces->at(static_cast<std::size_t>(i)), random,
                                      gentleDrop ? tuning.gentleTilt : tuning.ticketTilt);
        } else {
            const double yaw = random.nextDouble() * kTwoPi;
            const double pitch = random.nextDouble() * kTwoPi;
            const double roll = random.nextDouble() * kTwoPi;
            state.orientation = eulerOrientation(yaw, pitch, roll);
        }
        const double speedDraw = random.nextDouble();
        const double sideDrawX = random.nextDouble();
        const double sideDrawZ = random.nextDouble();
        // The plan's speed times 0.7 to 1.3: speed 10 with a free start and a draw of 0.5 gives
        // 10.
        const double speed =
            plan.speed * speedFactor * (tuning.speedFloor + tuning.speedRange * speedDraw);
        // Dice started on their faces, or under reduced motion, are thrown downwards.
        const double vy = (startFaces || reducedMotion) ? -upSpeed : upSpeed;
        state.velocity = {alongX * speed + acrossX * (sideDrawX - 0.5) * tuning.sideSpeedRange, vy,
                          alongZ * speed + acrossZ * (sideDrawZ - 0.5) * tuning.sideSpeedRange};
        const double spinX = (random.nextDouble() - 0.5) * spin;
        const double spinY = (random.nextDouble() - 0.5) * spin;
        const double spinZ = (random.nextDouble() - 0.5) * spin;
        state.angularVelocity = {spinX, spinY, spinZ};
        states.push_back(state);
    }
    // The shift comes after every draw, so it never changes what later dice draw.
    keepLaunchInsideInnerWalls(spec, states);
    return states;
}

DiceRunLimits diceRunLimits(double strength, bool reducedMotion) {
    const DiceRunTuning::Limits& tuning = kDiceRunTuning.limits;
    if (reducedMotion) {
        // Under reduced motion the strength plays no part.
        return {stepsFor(tuning.reducedMotionMaxSeconds),
                stepsFor(tuning.reducedMotionMinSettleSeconds),
                stepsFor(tuning.reducedMotionAssistStartSeconds)};
    }
    // Strength lengthens the run and delays the assist; the minimum settle time stays fixed.
    return {stepsFor(strength * tuning.maxSecondsPerStrength + tuning.maxSeconds),
            stepsFor(tuning.minSettleSeconds),
            stepsFor(strength * tuning.assistStartPerStrength + tuning.assistStartSeconds)};
}

DieKick landingNudge(const physics::Vec3& position, double throwAngle, SeededRandom& random) {
    const DiceRunTuning::LandingAssist& tuning = kDiceRunTuning.assist;
    const physics::Vec3 dir = horizontalDirectionToCentre(position, throwAngle);
    DieKick kick;
    // Toward the centre at 5.2 and down at 5.5; positionDelta stays at its default.
    kick.velocity = {tuning.nudgeSpeed * dir.x, tuning.nudgeVerticalSpeed,
                     tuning.nudgeSpeed * dir.z};
    const double spinX = (random.nextDouble() - 0.5) * tuning.nudgeSpinRange;
    const double spinY = (random.nextDouble() - 0.5) * tuning.nudgeSpinRange;
    const double spinZ = (random.nextDouble() - 0.5) * tuning.nudgeSpinRange;
    kick.angularVelocity = {spinX, spinY, spinZ};
    return kick;
}

DieKick tiltFix(const physics::Vec3& upFaceNormal, const physics::Vec3& position,
                const std::vector<physics::Vec3>& otherDice, double throwAngle) {
    const DiceRunTuning::TiltFix& tuning = kDiceRunTuning.tiltFix;
    // axis = up-face normal x (0, 1, 0)
    double axisX = -static_cast<double>(upFaceNormal.z);
    double axisY = 0.0;
    double axisZ = upFaceNormal.x;
    const double axisLengthSq = axisX * axisX + axisY * axisY + axisZ * axisZ;
    const double tilt = std::asin(std::clamp(std::sqrt(axisLengthSq), 0.0, 1.0));
    // A level face leaves a near-zero axis unnormalised, so the turn below adds almost no spin
    // even though it is at least minTurnSpeed.
    if (axisLengthSq > kMinAxisLengthSq) {
        const double len = std::sqrt(axisLengthSq);
        axisX /= len, axisY /= len, axisZ /= len;
    }

    // Toward the centre (against the throw when over it), and away from dice close by.
    const physics::Vec3 centre = horizontalDirectionToCentre(position, throwAngle);
    double dirX = centre.x, dirZ = centre.z;
    for (const physics::Vec3& other : otherDice) {
        const double ox = static_cast<double>(position.x) - other.x;
        const double oz = static_cast<double>(position.z) - other.z;
        const double distance = std::sqrt(ox * ox + oz * oz);
        // The die itself (distance near 0) and dice 4 or more away are skipped. A push of 1.5
        // outweighs the unit pull to the centre: a centre pull of (1, 0) with a die 2 away on +x
        // gives -0.5, away from that die.
        if (distance > kMinCrowdDistance && distance < tuning.crowdRadius) {
            dirX += tuning.crowdPush * ox / distance;
            dirZ += tuning.crowdPush * oz / distance;
        }
    }
    const double dirLengthSq = dirX * dirX + dirZ * dirZ;
    // When the pushes cancel, the direction stays tiny and the hop is nearly straight up.
    if (dirLengthSq > kMinDirectionLengthSq) {
        const double len = std::sqrt(dirLengthSq);
        dirX /= len, dirZ /= len;
    }

    // The turn speed grows with the tilt and stays between 1.5 and 9.
    const double turn = std::clamp(tilt * kDiceWorldGravity / tuning.turnDivisor,
                                   tuning.minTurnSpeed, tuning.maxTurnSpeed);
    // The die moves 0.04 toward the hop direction and 0.04 up at once, then gets 2.5 sideways and
    // 7 up, and spins about the levelling axis.
    return {{tuning.hopDistance * dirX, tuning.hopDistance, tuning.hopDistance * dirZ},
            {tuning.hopSpeed * dirX, tuning.hopUpSpeed, tuning.hopSpeed * dirZ},
            {axisX * turn, axisY * turn, axisZ * turn}};
}

DieKick tiltRescue(const physics::Vec3& position, double throwAngle, SeededRandom& random) {
    const DiceRunTuning::Rescue& tuning = kDiceRunTuning.rescue;
    const physics::Vec3 dir = horizontalDirectionToCentre(position, throwAngle);
    DieKick kick;
    // The jitters are drawn before the spins, giving the five draws: each axis strays up to 0.5
    // either way.
    const double jitterX = random.nextDouble() - 0.5;
    const double jitterZ = random.nextDouble() - 0.5;
    kick.velocity = {tuning.speed * dir.x + jitterX, tuning.upSpeed,
                     tuning.speed * dir.z + jitterZ};
    const double spinX = (random.nextDouble() - 0.5) * tuning.spinRange;
    const double spinY = (random.nextDouble() - 0.5) * tuning.spinRange;
    const double spinZ = (random.nextDouble() - 0.5) * tuning.spinRange;
    kick.angularVelocity = {spinX, spinY, spinZ};
    return kick;
}

}  // namespace vaylo
