// Every number a simulated dice run is tuned by, named for what it is: how the dice leave the
// hand, how long a run may last, the landing assist, the tilt fix and the rescue it gives a die,
// and when it counts the dice as settled. Units are world units of the dice table, seconds,
// radians and frames of 1/60 s ("steps"); the table's centre is the origin and y is up.
//
// The run reads these values in a fixed order of operations: changing one changes every planned
// throw, and with it the pinned planner tests.
#pragma once

namespace vaylo {

struct DiceRunTuning {
    // How the dice leave the hand (a run's launch states).
    struct Launch {
        // A lone die starts up to half of this across the throw from the plan's offset.
        double singleDieSpread = 2.4;
        // Random shift of a die's start on x and z, up to half of this either way: a lone die,
        // and each die of a set from its place in the cluster.
        double singleDieJitter = 1.0;
        double clusterJitter = 0.18;
        // Dice start up to this much above the plan's lift.
        double extraHeight = 1.5;
        // Speed along the throw: the plan's speed times (floor + range * draw).
        double speedFloor = 0.7;
        double speedRange = 0.6;
        // Speed across the throw, up to half of this either way.
        double sideSpeedRange = 2.0;
        double linearDamping = 0.4;
        double angularDamping = 0.5;
        double reducedMotionDamping = 0.85;  // linear and angular

        // Tries that start the dice on the ticket's faces: slower, lower, barely spinning, each
        // die tipped at most ticketTilt off its face.
        double ticketSpeedFactor = 0.4;
        double ticketHeightFactor = 0.55;
        double ticketMaxHeight = 9.0;
        double ticketUpSpeedFactor = 0.55;
        double ticketMaxUpSpeed = 6.0;
        double ticketMaxSpin = 2.0;
        double ticketTilt = 0.25;
        // The same, dropped gently from a fixed low height.
        double gentleSpeedFactor = 0.06;
        double gentleHeight = 3.2;
        double gentleUpSpeed = 2.0;
        double gentleMaxSpin = 0.6;
        double gentleTilt = 0.08;
    };

    // How long a run may last and when its assists start, in seconds; a run counts each as
    // whole steps, rounded up.
    struct Limits {
        double stepsPerSecond = 60.0;
        // Engine steps of 1/120 s that make one step.
        int engineStepsPerStep = 2;
        double engineStepSeconds = 1.0 / 120.0;

        double maxSeconds = 4.5;  // plus maxSecondsPerStrength times the plan's strength
        double maxSecondsPerStrength = 3.0;
        double minSettleSeconds = 0.6;     // no settling, and no tilt fix, before this
        double assistStartSeconds = 2.35;  // plus assistStartPerStrength times the strength
        double assistStartPerStrength = 0.7;

        double reducedMotionMaxSeconds = 1.6;
        double reducedMotionMinSettleSeconds = 0.25;
        double reducedMotionAssistStartSeconds = 0.45;
    };

    // From the assist start on, a die still in the air is calmed and, hanging high, nudged down
    // toward the centre. The assist ramps from 0 to 1 over rampSteps.
    struct LandingAssist {
        double rampSteps = 72.0;
        // A die kicked or nudged this many steps ago or less keeps the kicked damping, so the
        // kick is not swallowed.
        int afterKickSteps = 36;
        double kickedLinearDamping = 0.44;
        double kickedAngularDamping = 0.5;
        // Otherwise its damping is raised to at least base + ramp * assist.
        double linearDamping = 0.56;
        double linearDampingRamp = 0.34;
        double angularDamping = 0.6;
        double angularDampingRamp = 0.28;
        // A die rising above this height loses up to climbBrake of its upward speed a step.
        double climbBrakeHeight = 5.0;
        double climbBrake = 0.16;

        // The nudge: once the assist is past nudgeFromRamp, for a die above nudgeHeight, nearly
        // still vertically and without support.
        double nudgeFromRamp = 0.55;
        double nudgeHeight = 6.0;
        double nudgeMaxVerticalSpeed = 3.0;
        int maxNudges = 3;
        int nudgeSpacingSteps = 44;  // more than this many steps between two nudges of a die
        double nudgeSpeed = 5.2;     // toward the centre
        double nudgeVerticalSpeed = -5.5;
        double nudgeSpinRange = 4.0;  // each axis up to half of this either way
    };

    // In a single run, a die that rests tilted on an edge or a corner hops toward the centre,
    // turning its up face level.
    struct TiltFix {
        double levelFlatness = 0.97;  // at least this flat is level enough
        double maxSpeed = 2.0;        // speed and angular speed: below this counts as resting
        int restingSteps = 8;         // supported, tilted and resting this many steps in a row
        int maxFixes = 3;
        double hopDistance = 0.04;  // moved this far toward the centre and this far up at once
        double hopSpeed = 2.5;      // toward the centre
        double hopUpSpeed = 7.0;
        // Other dice nearer than crowdRadius push the hop away, each by crowdPush.
        double crowdRadius = 4.0;
        double crowdPush = 1.5;
        // Turn speed: the tilt's fall speed under gravity over turnDivisor, within the bounds.
        double turnDivisor = 14.0;
        double minTurnSpeed = 1.5;
        double maxTurnSpeed = 9.0;
    };

    // In a free search try, dice left tilted once everything is quiet are tossed again.
    struct Rescue {
        double quietSpeed = 1.1;  // speed and angular speed of every die below this
        int maxRescues = 5;       // per die; a die past it ends the run unsettled
        double speed = 1.6;       // toward the centre, plus up to 0.5 either way
        double upSpeed = 2.2;
        double spinRange = 7.0;  // each axis up to half of this either way
    };

    // When a run may stop, and what counts as settled.
    struct Settle {
        double flatness = 0.94;  // a die above this is flat (within about 20 degrees)
        // Speed and angular speed of every die below this, this many steps in a row.
        double quietSpeed = 0.5;
        int quietSteps = 12;
        double reducedMotionQuietSpeed = 1.1;
        int reducedMotionQuietSteps = 6;
        // A run waits for the plan's bounces, but never for more impacts than this.
        int maxAwaitedImpacts = 3;
    };

    Launch launch;
    Limits limits;
    LandingAssist assist;
    TiltFix tiltFix;
    Rescue rescue;
    Settle settle;
};

inline constexpr DiceRunTuning kDiceRunTuning{};

}  // namespace vaylo
