#include "toolkit/ui/content_scroll.h"

#include "toolkit/ui/scroll_focus.h"

#include <QEvent>

#include <algorithm>

namespace vaylo {

ContentScroll::ContentScroll(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Until the area has a size of its own (fitScrollBar).
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    tabStopWhileScrollable(this);
    // The panel below shows through (a style sheet above would fill the viewport).
    setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget "
                       "{ background: transparent; }"));
    setWidget(content);
    // The content's new size hint reaches the viewport; the scroll area passes it on, so a
    // sheet that follows its content's height follows it through the scroll area too.
    viewport()->installEventFilter(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int ContentScroll::heightForWidth(int width) const {
    const QWidget* content = widget();
    if (!content)
        return 0;
    const int wanted = content->hasHeightForWidth() ? content->heightForWidth(width)
                                                    : content->sizeHint().height();
    return std::clamp(std::max(wanted, content->minimumSizeHint().height()),
                      content->minimumHeight(), content->maximumHeight());
}

bool ContentScroll::eventFilter(QObject* watched, QEvent* event) {
    if (watched == viewport() && event->type() == QEvent::LayoutRequest) {
        fitScrollBar();
        updateGeometry();
    }
    return QScrollArea::eventFilter(watched, event);
}

void ContentScroll::resizeEvent(QResizeEvent* event) {
    fitScrollBar();
    QScrollArea::resizeEvent(event);
}

void ContentScroll::fitScrollBar() {
    // Decided here rather than left to QScrollArea, which asks whether the content fits at the
    // viewport's present width: once its bar shows (as it does while the area is still small),
    // that width is narrower by the bar, a text wrapped to it takes a line more than the area
    // was sized for, and the bar stays with that line hidden behind it.
    const QSize room = contentsRect().size();
    const Qt::ScrollBarPolicy wanted = heightForWidth(room.width()) > room.height()
                                           ? Qt::ScrollBarAlwaysOn
                                           : Qt::ScrollBarAlwaysOff;
    if (verticalScrollBarPolicy() != wanted)
        setVerticalScrollBarPolicy(wanted);
}

QSize ContentScroll::sizeHint() const {
    const QWidget* content = widget();
    if (!content)
        return {0, 0};
    const int width = content->sizeHint().width();
    return {width, heightForWidth(width)};
}

}  // namespace vaylo
