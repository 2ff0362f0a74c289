// Waits until a window's layout is done, however slow the machine.
#pragma once

#include "tests/support/wait.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QCoreApplication>
#include <QRect>
#include <QWidget>
#include <QWindow>

#include <vector>

namespace vaylo::test {

// Where every visible widget of `window` lies, in the window's coordinates.
inline std::vector<QRect> widgetPlaces(const QWidget& window) {
    std::vector<QRect> places;
    for (const QWidget* w : window.findChildren<QWidget*>())
        places.push_back(w->isVisible() ? QRect(w->mapTo(&window, QPoint(0, 0)), w->size())
                                        : QRect());
    return places;
}

// A run of a Qt animation of the window that ends (one that loops for ever never settles).
inline bool animating(const QWidget& window) {
    for (const QAbstractAnimation* a : window.findChildren<QAbstractAnimation*>())
        if (a->state() == QAbstractAnimation::Running && a->loopCount() >= 0)
            return true;
    return false;
}

// Runs the event loop until the layout of `window` is done: the window at its size, no animation
// of it running, and three passes in a row that dispatch every posted event (layout requests, the
// work pages defer to the next turn) move or resize none of its widgets. A layout that takes
// several passes (a page that rearranges itself when it sees its new size) is followed to its end
// however slow each pass is.
inline bool waitForLayout(QWidget& window, int deadlineMs = kHangMs) {
    std::vector<QRect> before;
    int calm = 0;
    return waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            std::vector<QRect> now = widgetPlaces(window);
            const bool still =
                now == before && !animating(window) &&
                (!window.windowHandle() || window.windowHandle()->size() == window.size());
            calm = still ? calm + 1 : 0;
            before = std::move(now);
            return calm >= 3;
        },
        deadlineMs);
}

}  // namespace vaylo::test
