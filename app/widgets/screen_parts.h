// Small building blocks that tool screens share: plain-text labels in a given colour, the
// transparent icon buttons of a top bar, and the solid call-to-action button.
//
// Threading: UI thread only.
#pragma once

#include "app/widgets/bar_icon_button.h"

#include <QColor>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QWidget;

namespace vaylo {

// A label that never reads its text as markup (user text is shown as typed). Without a colour
// it keeps the palette's; a zero size or weight keeps the font's.
QLabel* plainLabel(const QString& text, QWidget* parent, std::optional<QColor> color = std::nullopt,
                   int pixelSize = 0, int weight = 0);

// A full-width solid button: `fill` background, heavy text in the readable label colour for that
// fill (white where it reads, else `darkLabel`: the theme's dark label), optional leading icon in
// the same colour.
QPushButton* solidButton(const QString& text, const QColor& fill, int height, QWidget* parent,
                         char32_t icon = 0, const QColor& darkLabel = QColor(Qt::black));

// A frameless scroll area whose content is resized to its width and shows the page beneath. It is
// a Tab stop only while it can scroll (`tabStopWhileScrollable`), unless the caller says never.
enum class ScrollTabStop { whileScrollable, never };
QScrollArea* transparentScrollArea(QWidget* parent,
                                   ScrollTabStop tabStop = ScrollTabStop::whileScrollable);

}  // namespace vaylo
