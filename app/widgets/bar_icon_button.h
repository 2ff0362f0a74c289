// The icon button of a page's top bar: 48 square, transparent, a 24 white Material glyph, the
// tooltip as its accessible name, a soft round highlight under the pointer.
//
// Keyboard focus is shown by the navigator's focus ring (only when focus came from the keyboard),
// so the button itself has no focused look: a click leaves no ring behind.
//
// Threading: UI thread only.
#pragma once

#include <QString>

class QToolButton;
class QWidget;

namespace vaylo {

QToolButton* barIconButton(char32_t icon, const QString& tooltip, QWidget* parent);

// The shared look of a transparent icon button: a highlight of `radius` under the pointer, a
// stronger one while held, nothing when disabled (its glyph fades instead).
void styleIconButton(QToolButton* button, int radius);

}  // namespace vaylo
