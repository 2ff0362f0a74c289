/*
 * Forwards the coin screen's calls to whichever Coin3dStageState is attached. The stage is held
 * through a QPointer, so a destroyed stage reads as none, and each forwarded input emits
 * stageInput once it reaches the stage.
 */
#include "app/widgets/coin3d/coin3d_controller.h"

#include "app/tactile/tactile_errors.h"
#include "app/widgets/coin3d/coin3d_stage_state.h"

namespace vaylo {

Coin3dController::Coin3dController(QObject* parent) : ChangeNotifier(parent) {}

Coin3dController::~Coin3dController() = default;

bool Coin3dController::isReady() const {
    return m_state && m_state->isReady();
}

bool Coin3dController::setupFailed() const {
    return m_state && m_state->setupFailed();
}

bool Coin3dController::canToss() const {
    return m_state && m_state->canToss();
}

QCoro::Task<bool> Coin3dController::flip(GestureStrength gesture, OutcomeTicket<bool> ticket,
                                         double pull) {
    if (!m_state)
        throw TactileStateError("3D coin is not ready");
    auto flipping = m_state->flip(gesture, std::move(ticket), pull);
    // Emitted before the await, so the stage redraws as the flip starts rather than only after the
    // reveal.
    emit stageInput();
    co_return co_await flipping;
}

void Coin3dController::toss(const GestureStrength& gesture) {
    if (!m_state)
        return;
    m_state->toss(gesture);
    emit stageInput();
}

void Coin3dController::holdAim(double angle) {
    if (!m_state)
        return;
    m_state->holdAim(angle);
    emit stageInput();
}

void Coin3dController::holdBend(double amount) {
    if (!m_state)
        return;
    m_state->holdBend(amount);
    emit stageInput();
}

void Coin3dController::reset() {
    if (!m_state)
        return;
    m_state->resetToReady();
    emit stageInput();
}

void Coin3dController::attach(Coin3dStageState* state) {
    m_state = state;
    // Listeners are notified because isReady, setupFailed and canToss now answer from the new
    // stage.
    notifyListeners();
}

void Coin3dController::detach(Coin3dStageState* state) {
    // A stage that leaves after another has attached leaves the newer attachment in place.
    if (m_state == state)
        m_state = nullptr;
}

}  // namespace vaylo
