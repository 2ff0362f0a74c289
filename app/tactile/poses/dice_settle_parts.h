// The parts of the dice settle that its files share: the motion from the replay's last poses to
// the rest poses (dice_settle_motion.cpp) and the track that times it (dice_settle_track.cpp).
// Where the dice rest is planned in dice_settle.cpp. Not for use outside the settle.
#pragma once

#include "app/tactile/dice_spec.h"
#include "app/tactile/poses/dice_settle.h"

#include <vector>

namespace vaylo::settle_parts {

// Gap kept between resting dice, to the table and to the hidden walls.
inline constexpr double kDiceRestGap = 0.02;

// Every die's pose at share t (0..1) of the motion, on its own.
void unpushedPoses(const DiceSettle& settle, double t, std::vector<DiePose>& out);

// Whether the dice at share t may need pushing out of each other (the ends need no such help).
bool pushesApply(const DiceSettle& settle, double t);

// Pushes the dice at share t of the motion out of each other: where flattening swings a corner
// into a neighbour on the way, the two are pushed apart, never down into what they rest on.
void pushApart(const DiceSettle& settle, double t, std::vector<DiePose>& out);

// unpushedPoses, then pushApart where it applies.
void motionPoses(const DiceSettle& settle, double t, std::vector<DiePose>& out);

// The straight blend of two poses at share u.
DiePose blendPose(const DiePose& a, const DiePose& b, double u);

// Samples the motion of a settle whose rest poses are planned, lays its track and sets its
// shortest window; `restFrames`: the frames the eased moves and turns to rest need at the least.
void timeSettle(DiceSettle& settle, const DiceSpec& spec, double restFrames);

}  // namespace vaylo::settle_parts
