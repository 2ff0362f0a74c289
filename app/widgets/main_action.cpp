/*
 * Points the page's focus proxy at its main action and moves the focus there when it is free or
 * stranded.
 */
#include "app/widgets/main_action.h"

#include <QApplication>
#include <QWidget>

namespace vaylo {

void setPageMainAction(QWidget* page, QWidget* action) {
    page->setFocusProxy(action);
    // A null action still clears the proxy that an earlier call set.
    if (!action)
        return;
    QWidget* focused = QApplication::focusWidget();
    const bool handOver =
        !focused || focused == page ||
        (page->isAncestorOf(focused) && (!focused->isVisible() || !focused->isEnabled()));
    if (handOver && page->isVisible() && action->isVisible())
        action->setFocus(Qt::OtherFocusReason);
}

}  // namespace vaylo
