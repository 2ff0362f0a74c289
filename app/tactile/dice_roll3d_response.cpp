/*
 * Maps a hand toss of the dice to a throw energy and a unit direction through two pure functions.
 * The energy eases both inputs through smoothstep ranges and keeps the larger one. The direction
 * falls back from the drag vector to the tail direction to straight up.
 */
#include "app/tactile/dice_roll3d_response.h"

#include <algorithm>
#include <cmath>

namespace vaylo {
namespace {

double smoothstep(double a, double b, double x) {
    // Clamping t to 0..1 makes values outside a..b flat at 0 or 1, and the cubic eases both ends.
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

bool finite(GesturePoint p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace

double DiceRoll3dResponse::energyFromToss(double flickSpeed, double dragRatio) {
    if (!std::isfinite(flickSpeed) || !std::isfinite(dragRatio))
        return kMinEnergy;
    const double d = smoothstep(0.05, 0.48, dragRatio);
    const double s = smoothstep(0.1, 1.35, flickSpeed);
    // Taking the max lets either input alone carry the toss. The 0.58 power lifts middle values: a
    // drag ratio of 0.265 eases to 0.5, which becomes about 0.669 and gives an energy of about
    // 0.73.
    const double energy = kMinEnergy + (1.0 - kMinEnergy) * std::pow(std::max(d, s), 0.58);
    return std::clamp(energy, kMinEnergy, 1.0);
}

GesturePoint DiceRoll3dResponse::tossDirection(GesturePoint drag, GesturePoint tailDirection) {
    if (finite(drag)) {
        const double length = std::hypot(drag.x, drag.y);
        // A drag shorter than one pixel is too short to trust, so the tail direction is used
        // instead.
        if (length >= 1.0)
            return {drag.x / length, drag.y / length};
    }
    if (finite(tailDirection)) {
        const double squared =
            tailDirection.x * tailDirection.x + tailDirection.y * tailDirection.y;
        // The squared-length test avoids a sqrt for near-zero tails and the division by a tiny
        // length.
        if (squared > 0.001) {
            const double length = std::sqrt(squared);
            return {tailDirection.x / length, tailDirection.y / length};
        }
    }
    return {0.0, -1.0};
}

}  // namespace vaylo
