// Small builders shared by the pages: labels that show user and stored text as plain text, in a
// colour that a styled parent cannot override, and round icon buttons with their tooltip as
// accessible name.
//
// Threading: UI thread only.
#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QToolButton;
class QWidget;

namespace vaylo {

// A label that never reads its text as markup.
QLabel* plainLabel(const QString& text, QWidget* parent);
// The label's font size, weight and letter spacing, and its colour (through its own style sheet).
void styleLabel(QLabel* label, const QColor& color, int pixelSize, int weight,
                double letterSpacing = 0);
void setLabelColor(QLabel* label, const QColor& color);
QLabel* styledLabel(const QString& text, QWidget* parent, const QColor& color, int pixelSize,
                    int weight, double letterSpacing = 0);

// A flat, focusable tool button showing a Material icon; the tooltip is its accessible name.
QToolButton* iconToolButton(char32_t icon, const QString& tooltip, const QColor& color,
                            int iconSize, QWidget* parent);

}  // namespace vaylo
