// The dice tools' game modes and the verdict of a game.
#pragma once

#include <string>

namespace vaylo {

enum class DiceGameMode { custom, craps, ceeLo };
enum class DiceGameVerdict { win, loss, unresolved };

std::string toString(DiceGameMode mode);        // "DiceGameMode.ceeLo"
std::string toString(DiceGameVerdict verdict);  // "DiceGameVerdict.win"

}  // namespace vaylo
