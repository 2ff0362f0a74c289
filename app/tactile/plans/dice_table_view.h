// The camera's view of the dice table: turns a swipe on the screen into a heading on the table,
// so that a swipe up the screen throws away from the viewer however the camera is orbited.
#pragma once

#include "app/tactile/gesture.h"

#include <numbers>

namespace vaylo {

struct DiceTableView {
    double azimuth = 0.0;  // radians about the vertical; 0 with the camera on the +z side
    double elevation = std::numbers::pi / 2.0;  // radians above the table plane, 0..pi/2

    // Straight above the table: the view used when the camera offset is unusable.
    static constexpr DiceTableView overhead() { return {0.0, std::numbers::pi / 2.0}; }

    // From the camera position minus the point it looks at.
    static DiceTableView fromCameraOffset(double x, double y, double z);

    // Heading on the table plane (radians; the throw goes along (cos, 0, sin)) for a screen
    // direction (x right, y down).
    double planarAngleFor(const GesturePoint& direction) const;

    bool operator==(const DiceTableView&) const = default;
};

}  // namespace vaylo
