/*
 * Maps d6, d8, d12 and d20 to the active theme's colour for that many sides, as 32-bit values.
 */
#include "app/screens/games/common/game_dice.h"

#include "app/services/cosmetic_theme.h"

namespace vaylo {

std::map<DieKind, std::uint32_t> themeDieColors(const CosmeticTheme& theme) {
    return {{DieKind::d6, theme.diceColorValue(6)},
            {DieKind::d8, theme.diceColorValue(8)},
            {DieKind::d12, theme.diceColorValue(12)},
            {DieKind::d20, theme.diceColorValue(20)}};
}

}  // namespace vaylo
