// Craps with one shooter and no wagers: an immutable state that takes one throw of two d6 at a
// time and says whether the game is won, lost or still open, with the lines the screen shows.
#pragma once

#include "app/game/dice_game_mode.h"
#include "app/tactile/dice_roll_outcome.h"

#include <optional>
#include <string>

namespace vaylo {

struct CrapsGameState {
    std::optional<int> point;  // set by the come-out throw; absent during the come-out
    DiceGameVerdict verdict = DiceGameVerdict::unresolved;
    std::string headline;
    std::string detail;

    // The start of every game.
    static CrapsGameState comeOut();

    // The state after one throw. Uses only the total and this state's point; a decided state is
    // not consulted (the screen starts a new game from comeOut() first).
    CrapsGameState roll(const DiceRollOutcome& outcome) const;

    bool operator==(const CrapsGameState&) const = default;
};

}  // namespace vaylo
