#include "toolkit/ui/content_scroll.h"

#include "toolkit/ui/scroll_focus.h"

#include <algorithm>

namespace vaylo {

ContentScroll::ContentScroll(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    tabStopWhileScrollable(this);
    // The panel below shows through (a style sheet above would fill the viewport).
    setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget "
                       "{ background: transparent; }"));
    setWidget(content);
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
    return std::max(wanted, content->minimumSizeHint().height());
}

QSize ContentScroll::sizeHint() const {
    const QWidget* content = widget();
    if (!content)
        return {0, 0};
    const int width = content->sizeHint().width();
    return {width, heightForWidth(width)};
}

}  // namespace vaylo
