#include "toolkit/ui/scroll_focus.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace vaylo {

void tabStopWhileScrollable(QAbstractScrollArea* area) {
    const auto follow = [area] {
        // A way that shows no bar does not count: the ring would have nothing to go around, and a
        // page that scrolls up and down only is never meant to move sideways.
        const auto way = [](const QScrollBar* bar, Qt::ScrollBarPolicy policy) {
            return policy != Qt::ScrollBarAlwaysOff && bar->maximum() > 0;
        };
        const bool scrolls = way(area->verticalScrollBar(), area->verticalScrollBarPolicy()) ||
                             way(area->horizontalScrollBar(), area->horizontalScrollBarPolicy());
        area->setFocusPolicy(scrolls ? Qt::TabFocus : Qt::NoFocus);
    };
    follow();
    QObject::connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, area, follow);
    QObject::connect(area->horizontalScrollBar(), &QScrollBar::rangeChanged, area, follow);
}

}  // namespace vaylo
