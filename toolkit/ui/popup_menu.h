// Opens a pop-up menu at a button so that all of it lies inside the button's window: below the
// button where there is room, else above it; from the button's left edge where there is room,
// else ending at its right edge.
//
// Threading: UI thread only.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QMenu;
class QWidget;

namespace vaylo {

// Where a menu of `menu` size opens for a button at `anchor`, both in the coordinates of
// `window` (the area the menu must stay inside).
QPoint menuPositionInside(const QRect& anchor, const QSize& menu, const QRect& window);

// Pops `menu` up at `anchor` (no nested event loop), inside the anchor's window.
void popupMenuAt(QMenu* menu, QWidget* anchor);

}  // namespace vaylo
