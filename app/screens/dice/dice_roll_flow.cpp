// The roller's throw flow: pointer input over the stage turned into grabs and tosses, a throw
// asked of the controller, and the stage's readiness, rolling, result and impact reports.
#include "app/screens/dice/dice_roll_parts.h"
#include "app/screens/dice/dice_roll_screen.h"
#include "app/services/analytics_service.h"
#include "app/services/audio_service.h"
#include "app/services/history_service.h"
#include "app/widgets/confetti_emitter.h"
#include "app/widgets/haptic_feedback.h"
#include "app/widgets/impact_burst.h"
#include "app/widgets/juice_confetti.h"
#include "toolkit/base/fire_and_forget.h"

#include <QMouseEvent>
#include <QTouchEvent>

#include "toolkit/core/debug_log.h"

namespace vaylo {

void DiceRollScreen::watchStageInput(QWidget* widget) {
    widget->installEventFilter(this);
    widget->setAttribute(Qt::WA_AcceptTouchEvents);
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool DiceRollScreen::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || m_closing || !m_sceneBox)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::ChildAdded:
            // A view the stage builds later (its 3D surface) is watched as well.
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                watchStageInput(child);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->source() != Qt::MouseEventNotSynthesized)
                break;  // touch arrives as touch events
            const QPointF at = widget->mapTo(m_sceneBox, mouse->position().toPoint());
            DiceTossPointerEvent e;
            e.pointer = 0;
            e.isMouse = true;
            e.primaryButton =
                event->type() == QEvent::MouseButtonPress
                    ? mouse->button() == Qt::LeftButton
                    : (mouse->buttons() & Qt::LeftButton) || mouse->button() == Qt::LeftButton;
            e.position = {at.x(), at.y()};
            e.timestamp = std::chrono::milliseconds(mouse->timestamp());
            if (event->type() == QEvent::MouseButtonRelease && mouse->button() != Qt::LeftButton)
                break;
            if (event->type() == QEvent::MouseMove && !(mouse->buttons() & Qt::LeftButton))
                break;
            handleTossEvent(event->type() == QEvent::MouseButtonPress ? QEvent::TouchBegin
                            : event->type() == QEvent::MouseMove      ? QEvent::TouchUpdate
                                                                      : QEvent::TouchEnd,
                            e);
            break;
        }
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel: {
            auto* touch = static_cast<QTouchEvent*>(event);
            for (const QEventPoint& point : touch->points()) {
                DiceTossPointerEvent e;
                e.pointer = point.id() + 1;
                e.position = {widget->mapTo(m_sceneBox, point.position().toPoint()).x() * 1.0,
                              widget->mapTo(m_sceneBox, point.position().toPoint()).y() * 1.0};
                e.timestamp = std::chrono::milliseconds(touch->timestamp());
                if (event->type() == QEvent::TouchCancel)
                    handleTossEvent(QEvent::TouchCancel, e);
                else if (point.state() == QEventPoint::Pressed)
                    handleTossEvent(QEvent::TouchBegin, e);
                else if (point.state() == QEventPoint::Released)
                    handleTossEvent(QEvent::TouchEnd, e);
                else if (point.state() == QEventPoint::Updated)
                    handleTossEvent(QEvent::TouchUpdate, e);
            }
            break;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);  // every event goes on to the stage
}

void DiceRollScreen::handleTossEvent(QEvent::Type type, const DiceTossPointerEvent& event) {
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
        haptics::selectionClick();
    if (effect.changed) {
        m_guide->update();
        refresh();
    }
    if (effect.toss)
        fireAndForget(requestRoll(*effect.toss), "DiceRoll");
}

void DiceRollScreen::dropHold() {
    if (!m_toss.holding())
        return;
    m_controller->cancelPickup();
    m_toss.clear();
    m_guide->update();
    refresh();
}

QCoro::Task<> DiceRollScreen::requestRoll(GestureStrength gesture) {
    if (!m_session.beginThrow(gesture, nowMs()))
        co_return;
    m_progressTimer.start();
    fireAndForget(m_services.analytics.logDecisionStarted(m_session.decisionType(),
                                                          m_session.spec().dieCount()),
                  "DiceRoll");
    fireAndForget(m_services.audio.playDiceRoll(), "DiceRoll");
    refresh();

    QPointer<DiceRollScreen> self(this);
    const DiceSpec spec = m_session.spec();
    bool failed = false;
    try {
        QCoro::Task<DiceRollOutcome> roll = m_controller->roll(spec, gesture, motionReduced());
        co_await roll;  // the outcome itself arrives through onResult
    } catch (const std::exception& error) {
        failed = true;
        debugPrint(std::string("[DiceRoll] throw failed: ") + error.what());
    }
    if (!self || self->m_closing || !failed)
        co_return;
    self->m_session.throwFailed();
    self->m_progressTimer.stop();
    self->refresh();
}

void DiceRollScreen::onReadyChanged(bool ready) {
    if (m_closing)
        return;
    m_session.setStageReady(ready);
    refresh();
}

void DiceRollScreen::onRollingChanged(bool rolling) {
    if (m_closing)
        return;
    if (m_session.setRolling(rolling))
        refresh();
}

void DiceRollScreen::onResult(const DiceRollOutcome& outcome) {
    if (m_closing)
        return;
    m_progressTimer.stop();
    const DiceRollRecord record = m_session.reveal(outcome, nowMs());
    fireAndForget(m_services.analytics.logDecisionCompleted(record.historyType, record.optionCount,
                                                            record.elapsedMs),
                  "DiceRoll");
    refresh();
    if (!motionReduced() && record.celebrate)
        m_celebration->play();
    m_resultConfetti->setTrigger(m_session.resultCount());
    fireAndForget(m_services.history.addEntry(record.historyType, record.historyResult),
                  "DiceRollHistory");
}

void DiceRollScreen::onImpact(const DiceImpactEvent& event) {
    if (m_closing)
        return;
    if (const auto alignment = m_session.impact(event.x, event.z, motionReduced())) {
        m_burst->setAlignment(*alignment);
        m_burst->setTrigger(m_session.burstCount());
    }
}

}  // namespace vaylo
