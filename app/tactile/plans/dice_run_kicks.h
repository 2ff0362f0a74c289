// The physics-free arithmetic of one simulated dice run: the launch state of every die (drawn
// from the run's generator in a fixed order, so a run repeats from its seed), the run's step
// limits, and the kicks the loop gives a die (landing nudge, tilt fix, rescue). The simulation
// applies them to its bodies.
#pragma once

#include "app/tactile/dice_spec.h"
#include "app/tactile/plans/dice_launch_plan.h"
#include "app/tactile/tactile_math.h"

#include "toolkit/core/seeded_random.h"

#include <optional>
#include <vector>

namespace vaylo {

struct DieLaunchState {
    physics::Vec3 position;
    physics::Quat orientation;
    physics::Vec3 velocity;
    physics::Vec3 angularVelocity;
    double scale = 1.0;  // diceScaleForSpecAt: sizes the collision shape
    double linearDamping = 0.4;
    double angularDamping = 0.5;
};

// Launch states of every die in the set's order. startFaces (the ticket's faces) starts the dice
// on those faces; gentleDrop drops them from low down.
std::vector<DieLaunchState> diceLaunchStates(const DiceSpec& spec, const DiceLaunchPlan& plan,
                                             SeededRandom& random,
                                             const std::optional<std::vector<int>>& startFaces,
                                             bool gentleDrop, double spinScale, bool reducedMotion);

// Step limits of a run, in 1/60 s steps.
struct DiceRunLimits {
    int maxSteps = 0;
    int minSettleSteps = 0;
    int assistStartStep = 0;
};
DiceRunLimits diceRunLimits(double strength, bool reducedMotion);

// A velocity change for one die.
struct DieKick {
    physics::Vec3 positionDelta;
    physics::Vec3 velocity;
    physics::Vec3 angularVelocity;
};

// Landing nudge of a die hanging high without support: toward the table centre and down.
// Draws three doubles.
DieKick landingNudge(const physics::Vec3& position, double throwAngle, SeededRandom& random);

// Tilt fix of a die resting tilted: a small hop toward the centre and away from near dice, and a
// turn about the axis that brings its up face level. Draws nothing.
DieKick tiltFix(const physics::Vec3& upFaceNormal, const physics::Vec3& position,
                const std::vector<physics::Vec3>& otherDice, double throwAngle);

// Rescue of a die left tilted once everything is quiet. Draws five doubles.
DieKick tiltRescue(const physics::Vec3& position, double throwAngle, SeededRandom& random);

}  // namespace vaylo
