// Small text helpers of the views: labels that show their text as plain text (stored or typed
// text is never markup), and the text colour of a widget.
//
// Threading: UI thread only.
#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

namespace vaylo {

// A label showing `text` as plain text.
QLabel* plainLabel(const QString& text, QWidget* parent);
// Sets the colour the widget's text is drawn in (window text and text roles).
void setTextColor(QWidget* widget, const QColor& color);

}  // namespace vaylo
