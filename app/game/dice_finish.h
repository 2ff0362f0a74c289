// How the dice are coloured: all in one fixed off-white, or each in the active colour theme's die
// colour for its side count (the roll screen turns this into the stage's per-kind colours).
#pragma once

#include <cstdint>
#include <string>

namespace vaylo {

enum class DiceFinish { classicWhite, themed };

// The one colour of every die under DiceFinish::classicWhite (ARGB).
inline constexpr std::uint32_t kClassicWhiteDieColor = 0xFFF3F0E6;

std::string toString(DiceFinish finish);  // "DiceFinish.themed"

}  // namespace vaylo
