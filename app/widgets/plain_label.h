// Small builders shared by the views: labels that show their text as plain text (stored or typed
// text is never markup), text colours (through the palette, or through the label's own style
// sheet where a styled parent would override the palette), and round icon buttons whose tooltip
// is their accessible name.
//
// Threading: UI thread only.
#pragma once

#include "app/widgets/screen_parts.h"  // plainLabel

#include <QColor>
#include <QLabel>
#include <QString>

class QToolButton;
class QWidget;

namespace vaylo {

// Sets the colour the widget's text is drawn in (window text and text roles).
void setTextColor(QWidget* widget, const QColor& color);

// The label's colour through its own style sheet, which a styled parent cannot override.
void setLabelColor(QLabel* label, const QColor& color);
// The label's font size, weight and letter spacing, and its colour as setLabelColor.
void styleLabel(QLabel* label, const QColor& color, int pixelSize, int weight,
                double letterSpacing = 0);
QLabel* styledLabel(const QString& text, QWidget* parent, const QColor& color, int pixelSize,
                    int weight, double letterSpacing = 0);

// A flat, focusable tool button showing a Material icon; the tooltip is its accessible name.
QToolButton* iconToolButton(char32_t icon, const QString& tooltip, const QColor& color,
                            int iconSize, QWidget* parent);

}  // namespace vaylo
