// Sizes and resting places of the dice of a set. The same numbers size a die's collision shape,
// its model and its contact shadow, so a die looks and collides at one size.
#pragma once

#include "app/tactile/dice_spec.h"
#include "app/tactile/tactile_math.h"

namespace vaylo {

// 1 for one die, 0.9 for two, 0.82 for three or more.
double diceGroupScaleFactor(const DiceSpec& spec);
// Die i's kind scale times the group factor.
double diceScaleForSpecAt(const DiceSpec& spec, int index);
// The largest of diceScaleForSpecAt over the set.
double diceScaleForSpec(const DiceSpec& spec);
// Offset of die i from the set's centre on the table (y is 0).
physics::Vec3 diceClusterOffset(const DiceSpec& spec, int index);

}  // namespace vaylo
