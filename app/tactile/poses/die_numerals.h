// The numerals on the faces of a d8, d12 and d20: one square per face, centred on it with its top
// towards the face's first corner (dieNumeralUp), holding the face's value at one height for
// every value. The model generator prints them so; the stage frames resting dice by their size.
#pragma once

#include "app/tactile/die_kind.h"

namespace vaylo {

// Half the side of a face's picture square (numeral or pips), as a share of the face's inradius.
double dieNumeralSquareShare(DieKind kind);
// Height of a numeral as a share of its square's side, and the widest it is drawn for that
// height (two digits are drawn narrower to fit).
inline constexpr double kDieNumeralGlyphShare = 0.5;
inline constexpr double kDieNumeralWidestAspect = 1.25;
// Inradius of a face of a die of kind at scale 1 (every face of a regular solid is alike).
double dieFaceInradius(DieKind kind);
// Height of the numerals on a die of kind at scale 1; 0 for the d6, which shows pips.
double dieNumeralHeight(DieKind kind);

}  // namespace vaylo
