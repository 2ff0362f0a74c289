/*
 * Moves a craps game forward one total at a time: comeOut() opens with no point, the first throw
 * wins, loses or sets the point, and every later throw is compared with that point. roll returns a
 * new state and leaves this one unchanged, with the screen's headline and detail already filled
 * in.
 */
#include "app/game/craps_game_state.h"

namespace vaylo {

namespace {
const std::string kEmDash = " \u2014 ";
}  // namespace

std::string toString(DiceGameMode mode) {
    switch (mode) {
        case DiceGameMode::custom:
            return "DiceGameMode.custom";
        case DiceGameMode::craps:
            return "DiceGameMode.craps";
        case DiceGameMode::ceeLo:
            return "DiceGameMode.ceeLo";
    }
    return "DiceGameMode.?";
}

std::string toString(DiceGameVerdict verdict) {
    switch (verdict) {
        case DiceGameVerdict::win:
            return "DiceGameVerdict.win";
        case DiceGameVerdict::loss:
            return "DiceGameVerdict.loss";
        case DiceGameVerdict::unresolved:
            return "DiceGameVerdict.unresolved";
    }
    return "DiceGameVerdict.?";
}

CrapsGameState CrapsGameState::comeOut() {
    return {std::nullopt, DiceGameVerdict::unresolved, "Come-out roll",
            "7 or 11 wins. 2, 3, or 12 craps out."};
}

CrapsGameState CrapsGameState::roll(const DiceRollOutcome& outcome) const {
    const int t = outcome.total();
    const std::string total = std::to_string(t);
    if (!point) {
        if (t == 7 || t == 11) {
            return {std::nullopt, DiceGameVerdict::win, total + kEmDash + "natural!",
                    "You win the come-out roll."};
        }
        if (t == 2 || t == 3 || t == 12) {
            return {std::nullopt, DiceGameVerdict::loss, total + kEmDash + "craps",
                    "The come-out game is over."};
        }
        // Any other come-out total (4, 5, 6, 8, 9 or 10) becomes the point, and the game stays
        // open.
        return {t, DiceGameVerdict::unresolved, "Point is " + total,
                "Roll " + total + " again before a 7 to win."};
    }
    const int p = *point;
    const std::string pointText = std::to_string(p);
    // The point is tested before 7. A point set by the come-out throw is never 7, because 7 wins
    // there.
    if (t == p) {
        return {p, DiceGameVerdict::win, total + kEmDash + "point made!",
                "You hit the point before seven. You win."};
    }
    if (t == 7) {
        return {p, DiceGameVerdict::loss, "7" + kEmDash + "seven out",
                "Seven arrived before the " + pointText + " point."};
    }
    // An undecided throw keeps the point: point 6 and a throw of 8 give "8 — keep rolling".
    return {p, DiceGameVerdict::unresolved, total + kEmDash + "keep rolling",
            "The point is still " + pointText + "."};
}

}  // namespace vaylo
