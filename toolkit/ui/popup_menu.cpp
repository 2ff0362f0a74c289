/*
 * Places a pop-up menu so that it fits inside its anchor's window: menuPositionInside works on
 * plain rectangles, and popupMenuAt feeds it the window's and the anchor's rectangles in global
 * coordinates.
 */
#include "toolkit/ui/popup_menu.h"

#include <QMenu>
#include <QWidget>

#include <algorithm>

namespace vaylo {

QPoint menuPositionInside(const QRect& anchor, const QSize& menu, const QRect& window) {
    // For a window spanning x 0 to 799, an anchor spanning 700 to 739 and a 200-wide menu, 700 +
    // 200 exceeds 800, so x becomes 740 - 200 = 540.
    int x = anchor.left();
    if (x + menu.width() > window.right() + 1)
        x = anchor.right() + 1 - menu.width();
    int y = anchor.bottom() + 1;
    if (y + menu.height() > window.bottom() + 1)
        y = anchor.top() - menu.height();
    // A menu larger than the room left on both sides starts at the window's edge.
    x = std::max(window.left(), std::min(x, window.right() + 1 - menu.width()));
    y = std::max(window.top(), std::min(y, window.bottom() + 1 - menu.height()));
    return {x, y};
}

void popupMenuAt(QMenu* menu, QWidget* anchor) {
    const QWidget* window = anchor->window();
    const QRect windowRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    // Polishing first lets sizeHint reflect the style.
    menu->ensurePolished();
    menu->popup(menuPositionInside(anchorRect, menu->sizeHint(), windowRect));
}

}  // namespace vaylo
