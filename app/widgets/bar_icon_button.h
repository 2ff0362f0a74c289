// The icon button of a page's top bar: 48 square, transparent, a 24 white Material glyph, the
// tooltip as its accessible name, a soft round highlight on hover and keyboard focus.
//
// Threading: UI thread only.
#pragma once

#include <QString>

class QToolButton;
class QWidget;

namespace vaylo {

QToolButton* barIconButton(char32_t icon, const QString& tooltip, QWidget* parent);

}  // namespace vaylo
