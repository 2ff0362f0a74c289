// The three dice rooms. A screen's room is always one of the constants of diceEnvironments(),
// so rooms compare by identity (address) or, equivalently, by id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vaylo {

struct DiceEnvironment {
    std::string id;
    std::string name;
    std::string blurb;
    std::string emoji;
    std::string asset;  // backdrop picture, relative to the bundle's assets
    // Where the backdrop is anchored when cropped to cover a tile: -1..1 each, 0 = centre.
    double alignmentX = 0.0;
    double alignmentY = 0.0;
    std::uint32_t baseColor = 0;    // ARGB: the room's main tone
    std::uint32_t deepColor = 0;    // its darkest backdrop tone
    std::uint32_t accentColor = 0;  // selection ring, check mark, highlights
};

// "table", "street_cash", "cyber_rolls", in this order; built once, never changed.
const std::vector<DiceEnvironment>& diceEnvironments();
// The room wherever none is given: "table".
const DiceEnvironment& defaultDiceEnvironment();

}  // namespace vaylo
