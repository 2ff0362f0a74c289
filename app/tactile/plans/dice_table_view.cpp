#include "app/tactile/plans/dice_table_view.h"

#include <algorithm>
#include <cmath>

namespace vaylo {

DiceTableView DiceTableView::fromCameraOffset(double x, double y, double z) {
    const double d = std::sqrt(x * x + z * z);
    if (!std::isfinite(d) || d < 1e-6)
        return overhead();
    // A camera below the table plane counts as level with it.
    return {std::atan2(x, z), std::clamp(std::atan2(y, d), 0.0, std::numbers::pi / 2.0)};
}

double DiceTableView::planarAngleFor(const GesturePoint& direction) const {
    // Floor the foreshortening so a nearly level camera does not blow up the depth axis.
    const double k = std::max(std::sin(elevation), 0.2);
    const double v = -direction.y / k;
    const double dx = direction.x;
    return std::atan2(-dx * std::sin(azimuth) - v * std::cos(azimuth),
                      dx * std::cos(azimuth) - v * std::sin(azimuth));
}

}  // namespace vaylo
