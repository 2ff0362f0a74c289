// The roller's throw flow: a grab and toss from the arena or a press of the main button turned
// into a throw asked of the controller, and the stage's readiness, rolling, result and impact
// reports handed to the session, the reporter and the parts that show them.
#include "app/screens/dice/dice_roll_arena.h"
#include "app/screens/dice/dice_roll_celebration.h"
#include "app/screens/dice/dice_roll_screen.h"

#include "toolkit/base/fire_and_forget.h"

#include <QPointer>

#include "toolkit/core/debug_log.h"

namespace vaylo {

// Only the four touch phases reach the toss input; any other event type returns before an effect
// runs. The phases that start or end a hold (begin, end) are also told whether the session can
// throw now, so a press or release made while it can't is judged then and not later.
void DiceRollScreen::handleTossEvent(QEvent::Type type, const DiceTossPointerEvent& event) {
    if (m_closing)
        return;
    DiceTossEffect effect;
    switch (type) {
        case QEvent::TouchBegin:
            effect = m_toss.pointerDown(event, m_session.canThrow());
            break;
        case QEvent::TouchUpdate:
            effect = m_toss.pointerMove(event);
            break;
        case QEvent::TouchEnd:
            effect = m_toss.pointerUp(event, m_session.canThrow());
            break;
        case QEvent::TouchCancel:
            effect = m_toss.pointerCancel(event);
            break;
        default:
            return;
    }
    runEffect(effect);
}

// Steps run in a fixed order: the controller's pickup action, then the haptic tick, then the arena
// and deck redraw, and last the throw. A release therefore reaches the controller before
// requestRoll starts the throw it asks for.
void DiceRollScreen::runEffect(const DiceTossEffect& effect) {
    const QPointF point(effect.point.x, effect.point.y);
    switch (effect.pickup) {
        case DiceTossEffect::Pickup::begin:
            m_controller->beginPickup(point);
            break;
        case DiceTossEffect::Pickup::move:
            m_controller->movePickup(point);
            break;
        case DiceTossEffect::Pickup::releaseForRoll:
            m_controller->releasePickupForRoll();
            break;
        case DiceTossEffect::Pickup::cancel:
            m_controller->cancelPickup();
            break;
        case DiceTossEffect::Pickup::none:
            break;
    }
    if (effect.haptic)
        DiceRollReporter::pickupTick();
    if (effect.changed) {
        m_arena->showPickup();
        refresh();
    }
    if (effect.toss)
        fireAndForget(requestRoll(*effect.toss), "DiceRoll");
}

// Does nothing unless a hold is in progress. Otherwise it cancels the controller's pickup and
// clears the toss input together, so neither one still holds dice the other has let go.
void DiceRollScreen::dropHold() {
    if (!m_toss.holding())
        return;
    m_controller->cancelPickup();
    m_toss.clear();
    m_arena->showPickup();
    refresh();
}

// The session may refuse the throw, for example while one is already running; then no timer,
// report or refresh happens.
QCoro::Task<> DiceRollScreen::requestRoll(GestureStrength gesture) {
    if (!m_session.beginThrow(gesture, nowMs()))
        co_return;
    m_progressTimer.start();
    m_reporter.throwStarted(m_session);
    refresh();

    // The token is taken before the await because the screen can be destroyed while the roll runs;
    // it is checked once the roll returns.
    const LifetimeGuard::Token alive = m_lifetime.token();
    const DiceSpec spec = m_session.spec();
    bool failed = false;
    try {
        QCoro::Task<DiceRollOutcome> roll = m_controller->roll(spec, gesture, motionReduced());
        co_await roll;  // the outcome itself arrives through onResult
    } catch (const std::exception&) {
        failed = true;
        debugPrint("[DiceRoll] throw failed: " + describe(std::current_exception()));
    }
    // Only a failed throw on a live, open screen goes on; a success needs nothing more here,
    // because onResult has handled the outcome.
    if (!alive || m_closing || !failed)
        co_return;
    m_session.throwFailed();
    m_progressTimer.stop();
    refresh();
}

void DiceRollScreen::onReadyChanged(bool ready) {
    if (m_closing)
        return;
    m_session.setStageReady(ready);
    refresh();
}

// Refreshes only when setRolling reports a change, so repeated reports of the same state cost
// nothing.
void DiceRollScreen::onRollingChanged(bool rolling) {
    if (m_closing)
        return;
    if (m_session.setRolling(rolling))
        refresh();
}

// The reveal comes first because both the record and resultCount come from it. The reporter's
// completion runs before the refresh and its recording runs after the celebration starts.
void DiceRollScreen::onResult(const DiceRollOutcome& outcome) {
    if (m_closing)
        return;
    m_progressTimer.stop();
    const DiceRollRecord record = m_session.reveal(outcome, nowMs());
    m_reporter.resultCompleted(record);
    refresh();
    m_celebration->play(record.celebrate, m_session.resultCount(), motionReduced());
    m_reporter.resultRecorded(record);
}

// The session returns an alignment only for impacts it wants shown; the burst is drawn with the
// session's burst count.
void DiceRollScreen::onImpact(const DiceImpactEvent& event) {
    if (m_closing)
        return;
    if (const auto alignment = m_session.impact(event.x, event.z, motionReduced()))
        m_arena->showImpact(*alignment, m_session.burstCount());
}

}  // namespace vaylo
