// Waits until a window's layout is done, however slow the machine.
#pragma once

#include "tests/support/wait.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QCoreApplication>
#include <QRect>
#include <QWidget>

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

// Passes of the event loop after which a layout is done: each dispatches every posted event, so
// a page that rearranges itself on its new size (and posts another layout) settles within a few.
inline constexpr int kLayoutPasses = 40;

// Runs the event loop until the layout of `window` is done: three passes in a row that dispatch
// every posted event (layout requests, the work pages defer to the next turn) move or resize none
// of its widgets, with no animation of it running. Followed pass by pass, however slow each pass
// is; a page whose ambient motion keeps moving a widget is laid out after kLayoutPasses.
inline bool waitForLayout(QWidget& window, int deadlineMs = kHangMs) {
    std::vector<QRect> before;
    int calm = 0;
    int passes = 0;
    return waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            std::vector<QRect> now = widgetPlaces(window);
            calm = now == before && !animating(window) ? calm + 1 : 0;
            before = std::move(now);
            return calm >= 3 || ++passes >= kLayoutPasses;
        },
        deadlineMs);
}

}  // namespace vaylo::test
