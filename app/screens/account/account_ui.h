// Small building blocks shared by the account page and its deletion sheet: plain-text labels,
// the three button kinds (filled, outlined, text) in the theme's colours on the dark panels.
#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace vaylo {
struct AppTheme;
}

namespace vaylo::account_ui {

enum class ButtonKind { filled, tonal, outlined, text };

// A small indeterminate spinner in the colour given, running while it exists.
QWidget* spinner(QWidget* parent, int size, const QColor& color);
QLabel* label(const QString& text, QWidget* parent, const QColor& color, int pixelSize = 14);
// A button in the colours of the theme given (the page's active theme).
QPushButton* button(const AppTheme& theme, const QString& text, const QString& key, ButtonKind kind,
                    QWidget* parent, char32_t icon = 0);
QColor mutedText();
// After a wait: false once the widget is gone or the route holding it was closed (it may still be
// animating out). A widget not yet on a navigator counts as open.
bool stillOpen(const QWidget* widget);
QColor errorText();

}  // namespace vaylo::account_ui
