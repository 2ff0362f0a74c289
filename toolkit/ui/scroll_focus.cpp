#include "toolkit/ui/scroll_focus.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace vaylo {

void tabStopWhileScrollable(QAbstractScrollArea* area) {
    const auto follow = [area] {
        const bool scrolls =
            area->verticalScrollBar()->maximum() > 0 || area->horizontalScrollBar()->maximum() > 0;
        area->setFocusPolicy(scrolls ? Qt::TabFocus : Qt::NoFocus);
    };
    follow();
    QObject::connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, area, follow);
    QObject::connect(area->horizontalScrollBar(), &QScrollBar::rangeChanged, area, follow);
}

}  // namespace vaylo
