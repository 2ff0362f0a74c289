/*
 * Sizes the dice of a set and lays them out as a launch cluster. A die's scale is its kind's scale
 * times a factor that shrinks as the set grows, and the cluster spacing is 0.92 of the largest
 * such scale: one die at the origin, two side by side, three in a triangle, and more in a grid of
 * ceil(sqrt(n)) columns.
 */
#include "app/tactile/plans/dice_sizing.h"

#include <algorithm>
#include <cmath>

namespace vaylo {

double diceGroupScaleFactor(const DiceSpec& spec) {
    const int n = spec.dieCount();
    if (n >= 3)
        return 0.82;
    if (n == 2)
        return 0.9;
    return 1.0;
}

double diceScaleForSpecAt(const DiceSpec& spec, int index) {
    return dieScale(spec.dice().at(static_cast<std::size_t>(index))) * diceGroupScaleFactor(spec);
}

double diceScaleForSpec(const DiceSpec& spec) {
    double largest = 0.0;
    for (int i = 0; i < spec.dieCount(); ++i)
        largest = std::max(largest, diceScaleForSpecAt(spec, i));
    return largest;
}

physics::Vec3 diceClusterOffset(const DiceSpec& spec, int index) {
    const int n = spec.dieCount();
    const double c = diceScaleForSpec(spec) * 0.92;
    if (n <= 1)
        return {0.0, 0.0, 0.0};
    if (n == 2)
        return {(index - 0.5) * c, 0.0, 0.0};
    if (n == 3) {
        switch (index) {
            case 0:
                return {-0.5 * c, 0.0, 0.3 * c};
            case 1:
                return {0.5 * c, 0.0, 0.3 * c};
            default:
                // Any index other than 0 or 1 gets the back spot.
                return {0.0, 0.0, -0.58 * c};
        }
    }
    // Five dice give 3 columns and 2 rows, and index 4 sits at (0, 0.5c); a short last row fills
    // from the left, not from the centre.
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const int rows = (n + columns - 1) / columns;
    const int column = index % columns;
    const int row = index / columns;
    return {(column - (columns - 1) / 2.0) * c, 0.0, (row - (rows - 1) / 2.0) * c};
}

}  // namespace vaylo
