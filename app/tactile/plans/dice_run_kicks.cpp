#include "app/tactile/plans/dice_run_kicks.h"

#include "app/tactile/plans/dice_roll_support.h"
#include "app/tactile/plans/dice_sizing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vaylo {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kGravity = 100.0;

int stepsFor(double seconds) {
    return static_cast<int>(std::ceil(seconds * 60.0));
}

// Moves the whole launch cluster, unchanged in shape, so that no die starts in or beyond an
// inner wall, wherever the held offset put it and however large the set. A cluster already
// inside is left exactly as it is.
void keepLaunchInsideInnerWalls(const DiceSpec& spec, std::vector<DieLaunchState>& states) {
    double minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    for (std::size_t i = 0; i < states.size(); ++i) {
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
    const double dx = std::cos(plan.angle), dz = std::sin(plan.angle);
    const double px = -std::sin(plan.angle), pz = std::cos(plan.angle);

    double b = 1.0, h = plan.lift, v = plan.upSpeed, e = plan.spin * spinScale;
    if (startFaces && gentleDrop) {
        b = 0.06, h = 3.2, v = 2.0, e = std::min(plan.spin * spinScale, 0.6);
    } else if (startFaces) {
        b = 0.4, h = std::min(plan.lift * 0.55, 9.0), v = std::min(plan.upSpeed * 0.55, 6.0);
        e = std::min(plan.spin * spinScale, 2.0);
    }

    std::vector<DieLaunchState> states;
    const int n = spec.dieCount();
    states.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const DieKind kind = spec.dice()[static_cast<std::size_t>(i)];
        DieLaunchState state;
        const double o = random.nextDouble();
        double a = 0.0, f = 0.0, jitter = 1.0;
        if (n == 1) {
            a = (o - 0.5) * 2.4;
        } else {
            const physics::Vec3 offset = diceClusterOffset(spec, i);
            a = offset.x, f = offset.z, jitter = 0.18;
        }
        state.scale = diceScaleForSpecAt(spec, i);
        const double t = random.nextDouble();
        const double u = random.nextDouble();
        const double w = random.nextDouble();
        state.position = {px * a + plan.offsetX + dx * f + (t - 0.5) * jitter, u * 1.5 + h,
                          pz * a + plan.offsetZ + dz * f + (w - 0.5) * jitter};
        state.linearDamping = reducedMotion ? 0.85 : 0.4;
        state.angularDamping = reducedMotion ? 0.85 : 0.5;
        if (startFaces) {
            state.orientation =
                orientationWithFaceUp(kind, startFaces->at(static_cast<std::size_t>(i)), random,
                                      gentleDrop ? 0.08 : 0.25);
        } else {
            const double yaw = random.nextDouble() * kTwoPi;
            const double pitch = random.nextDouble() * kTwoPi;
            const double roll = random.nextDouble() * kTwoPi;
            state.orientation = eulerOrientation(yaw, pitch, roll);
        }
        const double k = random.nextDouble();
        const double m = random.nextDouble();
        const double nn = random.nextDouble();
        const double s = plan.speed * b * (0.7 + 0.6 * k);
        const double vy = (startFaces || reducedMotion) ? -v : v;
        state.velocity = {dx * s + px * (m - 0.5) * 2.0, vy, dz * s + pz * (nn - 0.5) * 2.0};
        const double ax = (random.nextDouble() - 0.5) * e;
        const double ay = (random.nextDouble() - 0.5) * e;
        const double az = (random.nextDouble() - 0.5) * e;
        state.angularVelocity = {ax, ay, az};
        states.push_back(state);
    }
    keepLaunchInsideInnerWalls(spec, states);
    return states;
}

DiceRunLimits diceRunLimits(double strength, bool reducedMotion) {
    if (reducedMotion)
        return {stepsFor(1.6), stepsFor(0.25), stepsFor(0.45)};
    return {stepsFor(strength * 3.0 + 4.5), stepsFor(0.6), stepsFor(strength * 0.7 + 2.35)};
}

DieKick landingNudge(const physics::Vec3& position, double throwAngle, SeededRandom& random) {
    const physics::Vec3 dir = horizontalDirectionToCentre(position, throwAngle);
    DieKick kick;
    kick.velocity = {5.2 * dir.x, -5.5, 5.2 * dir.z};
    const double ax = (random.nextDouble() - 0.5) * 4.0;
    const double ay = (random.nextDouble() - 0.5) * 4.0;
    const double az = (random.nextDouble() - 0.5) * 4.0;
    kick.angularVelocity = {ax, ay, az};
    return kick;
}

DieKick tiltFix(const physics::Vec3& upFaceNormal, const physics::Vec3& position,
                const std::vector<physics::Vec3>& otherDice, double throwAngle) {
    // axis = up-face normal x (0, 1, 0)
    double axisX = -static_cast<double>(upFaceNormal.z);
    double axisY = 0.0;
    double axisZ = upFaceNormal.x;
    const double axisLengthSq = axisX * axisX + axisY * axisY + axisZ * axisZ;
    const double tilt = std::asin(std::clamp(std::sqrt(axisLengthSq), 0.0, 1.0));
    if (axisLengthSq > 1e-10) {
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
        if (distance > 1e-6 && distance < 4.0) {
            dirX += 1.5 * ox / distance;
            dirZ += 1.5 * oz / distance;
        }
    }
    const double dirLengthSq = dirX * dirX + dirZ * dirZ;
    if (dirLengthSq > 1e-6) {
        const double len = std::sqrt(dirLengthSq);
        dirX /= len, dirZ /= len;
    }

    const double turn = std::clamp(tilt * kGravity / 14.0, 1.5, 9.0);
    return {{0.04 * dirX, 0.04, 0.04 * dirZ},
            {2.5 * dirX, 7.0, 2.5 * dirZ},
            {axisX * turn, axisY * turn, axisZ * turn}};
}

DieKick tiltRescue(const physics::Vec3& position, double throwAngle, SeededRandom& random) {
    const physics::Vec3 dir = horizontalDirectionToCentre(position, throwAngle);
    DieKick kick;
    const double jx = random.nextDouble() - 0.5;
    const double jz = random.nextDouble() - 0.5;
    kick.velocity = {1.6 * dir.x + jx, 2.2, 1.6 * dir.z + jz};
    const double ax = (random.nextDouble() - 0.5) * 7.0;
    const double ay = (random.nextDouble() - 0.5) * 7.0;
    const double az = (random.nextDouble() - 0.5) * 7.0;
    kick.angularVelocity = {ax, ay, az};
    return kick;
}

}  // namespace vaylo
