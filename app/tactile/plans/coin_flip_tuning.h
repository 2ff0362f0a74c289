// Every number a simulated coin flip is tuned by, named for what it is: how long a flip may
// last, when the coin counts as quiet, flat and settled, the nudge that tips a coin asleep on
// its edge, which contacts count as impacts, and when the search throws a try again with the
// launcher gone. Units are world units of the coin room, seconds and steps of 1/60 s; y is up.
//
// The flip reads these values in a fixed order of operations: changing one changes every planned
// flip, and with it the pinned planner tests.
#pragma once

namespace vaylo {

struct CoinFlipTuning {
    // One engine step, and one frame, per step.
    double stepSeconds = 1.0 / 60.0;
    // A flip lasts at most flight + settle seconds, plus flightSecondsPerStrength times the
    // plan's strength, counted in whole steps (rounded up).
    double flightSecondsPerStrength = 2.75;
    double flightSeconds = 1.65;
    double settleSeconds = 3.5;
    // A flip that has not fallen asleep may end this many steps in (0.62 s) at the earliest.
    int minimumSteps = 38;

    // Quiet: speed and angular speed below these, quietSteps in a row.
    double quietSpeed = 0.48;
    double quietAngularSpeed = 0.72;
    int quietSteps = 10;
    // A flip waits for the plan's bounces, but never for more impacts than this.
    int maxAwaitedImpacts = 2;
    // Flat: the coin's axis has a world y above this in size (within about 20 degrees).
    double flatUpY = 0.94;

    // A coin asleep on its edge is tipped toward the face it leans to, at most maxEdgeNudges
    // times, by an angular speed of edgeNudgeSpin; a lean axis shorter than minEdgeLean gives
    // no side to tip to, and the flip ends.
    int maxEdgeNudges = 3;
    double edgeNudgeSpin = 1.6;
    double minEdgeLean = 1e-4;

    // Impacts: at least this speed along the contact normal, this many steps apart.
    double impactMinSpeed = 0.55;
    int impactSpacingSteps = 6;

    // The search: a flip that ends with the coin at this height or below came down on the floor,
    // not back on the launcher; it is thrown again with the launcher leaving the room at
    // launcherExitStep (0.25 s after release, as the hand leaves the picture).
    float floorLandingHeight = 0.6f;
    int launcherExitStep = 15;
};

inline constexpr CoinFlipTuning kCoinFlipTuning{};

}  // namespace vaylo
