// A planned dice throw: one pose per die and 1/60 s frame (frame 0 is the launch pose), the
// impacts in the order recorded, and whether it ends on faces equivalent to the ticket. A plain
// value that crosses from the planning worker by copy.
#pragma once

#include "app/tactile/tactile_math.h"

#include <vector>

namespace vaylo {

struct DiceBodyFrame {
    physics::Vec3 position;
    physics::Quat orientation;
    bool operator==(const DiceBodyFrame&) const = default;
};

struct DiceImpactEvent {
    int step = 0;        // first frame that shows the state after the impact
    double speed = 0.0;  // impact speed along the contact normal, at least 1.5
    double x = 0.0;      // die centre on the table at the impact
    double z = 0.0;
    bool operator==(const DiceImpactEvent&) const = default;
};

struct DiceRollTrajectory {
    std::vector<std::vector<DiceBodyFrame>> frames;  // per die, in the set's die order
    std::vector<DiceImpactEvent> impacts;
    bool matchesTicket = false;

    // Frames of the first die; 0 without dice.
    int stepCount() const { return frames.empty() ? 0 : static_cast<int>(frames.front().size()); }

    bool operator==(const DiceRollTrajectory&) const = default;
};

}  // namespace vaylo
