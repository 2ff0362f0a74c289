/*
 * Implements AABB copying, growth and containment. Growth uses min and max helpers that spread
 * NaN, so a NaN coordinate in either box is kept in the result instead of being dropped.
 */
#include "app/physics/collision/aabb.h"

#include <cmath>
#include <limits>

namespace vaylo::physics {

namespace {
// A plain a < b ? a : b yields b whenever a comparison involves NaN, so whether NaN survived would
// hang on argument order; checking both sides first makes the result NaN in either case.
float nanMin(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    return a < b ? a : b;
}
float nanMax(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    return a > b ? a : b;
}
}  // namespace

AABB& AABB::copy(const AABB& other) {
    lowerCorner = other.lowerCorner;
    upperCorner = other.upperCorner;
    return *this;
}

void AABB::extend(const AABB& other) {
    lowerCorner.x = nanMin(lowerCorner.x, other.lowerCorner.x);
    upperCorner.x = nanMax(upperCorner.x, other.upperCorner.x);
    lowerCorner.y = nanMin(lowerCorner.y, other.lowerCorner.y);
    upperCorner.y = nanMax(upperCorner.y, other.upperCorner.y);
    lowerCorner.z = nanMin(lowerCorner.z, other.lowerCorner.z);
    upperCorner.z = nanMax(upperCorner.z, other.upperCorner.z);
}

// Every comparison with NaN is false, so a box holding a NaN coordinate contains nothing and lies
// inside nothing.
bool AABB::contains(const AABB& other) const {
    return lowerCorner.x <= other.lowerCorner.x && upperCorner.x >= other.upperCorner.x &&
           lowerCorner.y <= other.lowerCorner.y && upperCorner.y >= other.upperCorner.y &&
           lowerCorner.z <= other.lowerCorner.z && upperCorner.z >= other.upperCorner.z;
}

}  // namespace vaylo::physics
