// Dice at rest on the table: the orientation that shows a face, a die's resting height and its
// place in the set's resting layout.
#pragma once

#include "app/tactile/dice_spec.h"
#include "app/tactile/die_kind.h"
#include "app/tactile/tactile_math.h"

namespace vaylo {

// Pose of one die as the views draw it.
struct DiePose {
    physics::Vec3 position;
    physics::Quat orientation;
};

// The die turned so face is up, then by yaw about the vertical. A face the kind does not have
// counts as face 1.
physics::Quat orientationForFace(DieKind kind, int face, double yaw);

// Height of die i's centre when it lies on the table: its shape's depth below the centre in the
// model pose, plus 0.02.
double dieRestHeight(const DiceSpec& spec, int index);

// Rest pose of die i of spec showing face (face 1 when the die has no such face), at restHeight.
DiePose dieRestPose(const DiceSpec& spec, int index, int face, double restHeight);

}  // namespace vaylo
