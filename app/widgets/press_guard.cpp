/*
 * Swallows presses on a set of controls until a delay has passed since construction. The opening
 * time is fixed once from the clock, and each event reaching a control is checked against it. The
 * first event after that time removes the filter from every control still alive.
 */
#include "app/widgets/press_guard.h"

#include "toolkit/base/clock.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace vaylo {
namespace {

// Mouse, touch and activation keys count as presses; other keys and hover events pass through
// during the wait.
bool isPress(const QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const int key = static_cast<const QKeyEvent*>(event)->key();
            return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter ||
                   key == Qt::Key_Select;
        }
        default:
            return false;
    }
}

}  // namespace

PressGuard::PressGuard(const Clock& clock, std::vector<QWidget*> controls, QObject* parent,
                       std::chrono::milliseconds delay)
    : QObject(parent), m_clock(clock), m_opensAtMs(clock.monotonicMs() + delay.count()) {
    for (QWidget* control : controls) {
        if (!control)
            continue;
        control->installEventFilter(this);
        // Holding QPointer lets release skip controls that were destroyed in the meantime.
        m_controls.emplace_back(control);
    }
}

bool PressGuard::isOpen() const {
    return m_clock.monotonicMs() >= m_opensAtMs;
}

void PressGuard::release() {
    for (const QPointer<QWidget>& control : m_controls) {
        if (control)
            control->removeEventFilter(this);
    }
    m_controls.clear();
}

bool PressGuard::eventFilter(QObject* watched, QEvent* event) {
    if (isOpen()) {
        // The first event after the wait ends the guard for good.
        release();
        // This event itself passes on to its control unchanged.
        return QObject::eventFilter(watched, event);
    }
    if (!isPress(event))
        return false;
    // Returning true after accepting keeps the press from reaching the control.
    event->accept();
    return true;
}

}  // namespace vaylo
