// A Material glyph on a button that takes the colour of the button's label, whatever fill the
// theme or the screen's style sheet gives it: the glyph is redrawn whenever the button's palette
// changes (a theme change, a new style sheet, the button placed in the tree). Raised buttons
// carry the shared readable label colour, so their glyph reads as well as their text.
//
// Threading: UI thread only. The helper lives as a child of the button.
#pragma once

class QAbstractButton;

namespace vaylo {

void setLabelGlyph(QAbstractButton* button, char32_t glyph, int pixelSize);

}  // namespace vaylo
