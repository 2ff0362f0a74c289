/*
 * Names each coin phase with a fixed tag string, one case per enumerator.
 */
#include "app/widgets/coin3d/coin3d_phase.h"

namespace vaylo {

std::string toString(CoinPhase phase) {
    switch (phase) {
        case CoinPhase::idle:
            return "_CoinPhase.idle";
        case CoinPhase::windup:
            return "_CoinPhase.windup";
        case CoinPhase::airborne:
            return "_CoinPhase.airborne";
        case CoinPhase::stabilizing:
            return "_CoinPhase.stabilizing";
        case CoinPhase::revealed:
            return "_CoinPhase.revealed";
    }
    // Reached only by a value outside the five enumerators, such as a cast integer, which gets an
    // empty string.
    return {};
}

}  // namespace vaylo
