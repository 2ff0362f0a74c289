// A vertical scroll bar laid over the right edge of a scroll area whose thumb shows only while
// the area scrolls: it appears when the scroll position changes and hides once the position has
// kept still for kHideDelay (and the thumb is not held, nor the area focused from the keyboard,
// which the thumb shows for as long as it lasts). The area's own bar is switched off, so
// the content keeps its full width whether the thumb shows or not; wheel, keyboard and touch
// scrolling work as before, and the shown thumb can be dragged.
//
// Ownership: a child of the area. Threading: UI thread only; the scheduler must outlive it.
#pragma once

#include "toolkit/base/lifetime_guard.h"

#include <QPointer>
#include <QScrollBar>

#include <chrono>

class QAbstractScrollArea;

namespace vaylo {

class Scheduler;

class TransientScrollBar final : public QScrollBar {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHideDelay{600};
    static constexpr int kWidth = 10;

    TransientScrollBar(QAbstractScrollArea* area, Scheduler& scheduler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void flash();
    void scheduleHide();
    void place();

    QPointer<QAbstractScrollArea> m_area;
    Scheduler& m_scheduler;
    RunGuard m_hides;        // a later scroll or release replaces a pending hide
    bool m_focused = false;  // the area has the keyboard's focus: the thumb stays
};

}  // namespace vaylo
