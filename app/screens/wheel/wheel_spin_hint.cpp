/*
 * Wires the circular-spin cue to the wheel screen. build must run before refresh, because m_cue is
 * null until build creates it. The controller made in the constructor is shared with the cue and
 * outlives any single refresh.
 */
#include "app/screens/wheel/wheel_spin_hint.h"

#include <QPointer>

#include "app/widgets/tactile_gesture_cue.h"
#include "toolkit/base/scheduler.h"

namespace vaylo {

// The controller is parented to owner, so Qt deletes it along with the owner.
WheelSpinHint::WheelSpinHint(QWidget* owner, Scheduler& scheduler)
    : m_owner(owner),
      m_scheduler(scheduler),
      m_controller(new TactileGestureCueController(owner)) {}

void WheelSpinHint::build(QWidget* stageBox) {
    TactileGestureCueOptions cue;
    cue.mode = TactileGestureCueMode::circularSpin;
    cue.idleDelay = std::chrono::seconds(2);
    cue.loopPeriod = std::chrono::seconds(3);
    cue.alignment = QPointF(0, -0.12);
    cue.color = QColor(0xFF00E5FF);  // a fixed bright cyan, whatever the theme
    m_cue = new TactileGestureCue(stageBox, cue, m_scheduler, m_controller);
}

void WheelSpinHint::refresh(bool hasWheel, bool enabled) {
    m_cue->setVisible(hasWheel);
    m_cue->setCueEnabled(enabled);
    m_cue->raise();
}

void WheelSpinHint::noteInteraction() {
    m_controller->noteInteraction();
}

void WheelSpinHint::wheelReady(std::function<bool()> stillWanted) {
    // The QPointer becomes null if the controller is deleted before the delay ends, so the
    // callback then does nothing.
    QPointer<TactileGestureCueController> controller(m_controller);
    m_scheduler.scheduleAfter(
        kReadyHintDelayMs,
        [controller, stillWanted = std::move(stillWanted)] {
            // stillWanted is asked when the timer fires, not when the wheel reports ready.
            if (controller && stillWanted())
                controller->showNow();
        },
        m_owner);
}

}  // namespace vaylo
