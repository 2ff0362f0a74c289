#include "app/widgets/transient_scroll_bar.h"

#include "toolkit/base/scheduler.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFocusEvent>

namespace vaylo {

TransientScrollBar::TransientScrollBar(QAbstractScrollArea* area, Scheduler& scheduler)
    : QScrollBar(Qt::Vertical, area), m_area(area), m_scheduler(scheduler) {
    setObjectName(QStringLiteral("transientScrollBar"));
    setFocusPolicy(Qt::NoFocus);  // the area itself scrolls by keyboard
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar* inner = area->verticalScrollBar();
    setRange(inner->minimum(), inner->maximum());
    setPageStep(inner->pageStep());
    setSingleStep(inner->singleStep());
    setValue(inner->value());
    connect(inner, &QScrollBar::rangeChanged, this, [this, inner](int min, int max) {
        setRange(min, max);
        setPageStep(inner->pageStep());
        setSingleStep(inner->singleStep());
        if (max <= min)
            hide();
    });
    connect(inner, &QScrollBar::valueChanged, this, [this](int value) {
        if (value == this->value())
            return;
        setValue(value);
        flash();
    });
    connect(this, &QScrollBar::valueChanged, inner, [inner](int value) { inner->setValue(value); });
    area->installEventFilter(this);
    hide();
    place();
}

void TransientScrollBar::flash() {
    if (maximum() <= minimum())
        return;
    place();
    show();
    raise();
    scheduleHide();
}

void TransientScrollBar::scheduleHide() {
    const RunGuard::Token pending = m_hides.beginRun();
    m_scheduler.scheduleAfter(
        kHideDelay.count(),
        [this, pending] {
            if (!pending)
                return;  // scrolled again since
            if (isSliderDown() || m_focused) {
                scheduleHide();
                return;
            }
            hide();
        },
        this);
}

void TransientScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    QScrollBar::mouseReleaseEvent(event);
    scheduleHide();
}

bool TransientScrollBar::eventFilter(QObject* watched, QEvent* event) {
    // The type is checked first: the area's own teardown sends events too, and the guarded
    // pointer must not be read while the area is no longer a scroll area.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && watched == m_area)
        place();
    // Reached by the keyboard, the area shows where it stands for as long as its keys scroll it:
    // the thumb is what the focus ring goes around.
    // A click, or the window coming to the front, is no keyboard use.
    const auto byKeyboard = [](QEvent* e) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        return reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason &&
               reason != Qt::PopupFocusReason;
    };
    // The area is the bar's parent: compared as an object, since its teardown sends the last
    // focus change while it is no longer a scroll area.
    if (event->type() == QEvent::FocusIn && watched == parent() && byKeyboard(event)) {
        m_focused = true;
        flash();
    } else if (event->type() == QEvent::FocusOut && m_focused && watched == parent()) {
        m_focused = false;
        scheduleHide();
    }
    return QScrollBar::eventFilter(watched, event);
}

void TransientScrollBar::place() {
    if (!m_area)
        return;
    const QRect viewport = m_area->viewport()->geometry();
    setGeometry(viewport.right() + 1 - kWidth, viewport.top(), kWidth, viewport.height());
}

}  // namespace vaylo
