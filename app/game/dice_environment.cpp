/*
 * Builds the fixed list of dice rooms once and hands out references into it, so every caller sees
 * the same objects. It also gives each DiceFinish its text name.
 */
#include "app/game/dice_environment.h"

#include "app/game/dice_finish.h"

namespace vaylo {

const std::vector<DiceEnvironment>& diceEnvironments() {
    // This is a function-local static, so it is built on the first call and every later call
    // returns the same vector. The addresses that callers compare therefore stay stable.
    static const std::vector<DiceEnvironment> rooms{
        {"table", "Lucky Table", "Green felt, warm rail lights, classic dice-night energy.",
         "\u2663\uFE0F", "assets/dice_themes/lucky_table.webp", 0.0, 0.0, 0xFF123A2B, 0xFF03110C,
         0xFFEBCB74},
        {"street_cash", "Street Cash", "Night asphalt, corner-store glow, and money on the rail.",
         "\U0001F4B8", "assets/dice_themes/street_cash.webp", 0.65, -0.2, 0xFF26282B, 0xFF07090B,
         0xFFB9FF4A},
        {"cyber_rolls", "Cyber Rolls", "Holo-glass table, neon rails, and a rain-slick city glow.",
         "\U0001F303", "assets/dice_themes/cyber_rolls.webp", 0.0, 0.0, 0xFF141A2E, 0xFF05060F,
         0xFF3CF2FF},
    };
    return rooms;
}

const DiceEnvironment& defaultDiceEnvironment() {
    // The list always holds three rooms, so front() is valid and is the "table" room.
    return diceEnvironments().front();
}

std::string toString(DiceFinish finish) {
    switch (finish) {
        case DiceFinish::classicWhite:
            return "DiceFinish.classicWhite";
        case DiceFinish::themed:
            return "DiceFinish.themed";
    }
    // Reached only for a value outside the two enumerators, such as one cast from an integer.
    return "DiceFinish.?";
}

}  // namespace vaylo
