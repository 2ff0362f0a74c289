// The dice colours of a game's 3D die: the active theme's colour for each die kind.
#pragma once

#include "app/tactile/die_kind.h"

#include <cstdint>
#include <map>

namespace vaylo {

struct CosmeticTheme;

// d6, d8, d12 and d20 in the theme's die colours (a missing side count falls back as the theme's
// own lookup does).
std::map<DieKind, std::uint32_t> themeDieColors(const CosmeticTheme& theme);

}  // namespace vaylo
