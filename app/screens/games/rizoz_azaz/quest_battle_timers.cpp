/*
 * Keeps the battle's timed state on a Scheduler: the current moment with a serial that changes on
 * every update, and a toast that clears itself. setMoment, playSequence and after share a single
 * battle-timer slot, and each one cancels the pending timer first, so a newer step replaces an
 * older one. Callbacks from setMoment and playSequence take the liveRun token when they are
 * scheduled and return if that token or a fresh one is empty. Timer callbacks and showToast report
 * through the changed hook, while setMoment and toIdle leave that to the caller.
 */
#include "app/screens/games/rizoz_azaz/quest_battle_timers.h"

#include <memory>

namespace vaylo::quest {

BattleTimers::BattleTimers(Scheduler& scheduler, QObject* context, Timings timings, Hooks hooks)
    : m_scheduler(scheduler), m_context(context), m_timings(timings), m_hooks(std::move(hooks)) {}

// Both timers are cancelled because their callbacks capture this.
BattleTimers::~BattleTimers() {
    cancelAll();
}

void BattleTimers::changed() {
    if (m_hooks.changed)
        m_hooks.changed();
}

void BattleTimers::cancelBattleTimer() {
    if (m_battleTimer != 0) {
        m_scheduler.cancel(m_battleTimer);
        m_battleTimer = 0;
    }
}

void BattleTimers::cancelAll() {
    cancelBattleTimer();
    if (m_toastTimer != 0) {
        m_scheduler.cancel(m_toastTimer);
        m_toastTimer = 0;
    }
}

void BattleTimers::setMoment(const QString& moment, std::optional<int> settleAfterMs) {
    cancelBattleTimer();
    m_moment = moment;
    ++m_momentSerial;
    // A settle timer is set only when a delay is given and the moment is not already idle.
    if (settleAfterMs && moment != QStringLiteral("idle")) {
        const RunGuard::Token run = m_hooks.liveRun();
        m_battleTimer = m_scheduler.scheduleAfter(
            *settleAfterMs,
            [this, run] {
                m_battleTimer = 0;
                if (!run || !m_hooks.liveRun())
                    return;
                m_moment = QStringLiteral("idle");
                ++m_momentSerial;
                changed();
            },
            m_context);
    }
}

void BattleTimers::playSequence(std::vector<QString> moments) {
    cancelBattleTimer();
    const RunGuard::Token run = m_hooks.liveRun();
    // An empty sequence waits sequenceSettleMs and then goes idle; otherwise the first moment
    // appears after sequenceStepMs.
    const qint64 first = moments.empty() ? m_timings.sequenceSettleMs : m_timings.sequenceStepMs;
    auto step = std::make_shared<std::function<void(std::size_t)>>();
    // The step holds itself only through the timer's copy; a weak self-reference avoids a cycle.
    std::weak_ptr<std::function<void(std::size_t)>> weak = step;
    *step = [this, run, moments = std::move(moments), weak](std::size_t index) {
        m_battleTimer = 0;
        if (!run || !m_hooks.liveRun())
            return;
        if (index < moments.size()) {
            m_moment = moments[index];
            ++m_momentSerial;
            // Three moments wait step, step, step and then settle before the final idle.
            const qint64 next =
                index + 1 < moments.size() ? m_timings.sequenceStepMs : m_timings.sequenceSettleMs;
            // If the shared step function is gone, the chain stops here.
            if (auto self = weak.lock())
                m_battleTimer = m_scheduler.scheduleAfter(
                    next, [self, index] { (*self)(index + 1); }, m_context);
        } else {
            m_moment = QStringLiteral("idle");
            ++m_momentSerial;
        }
        changed();
    };
    m_battleTimer = m_scheduler.scheduleAfter(
        first, [step] { (*step)(0); }, m_context);
}

// No run-token check happens here; step runs whenever the timer fires, unless another battle-timer
// call cancels it first.
void BattleTimers::after(int delayMs, std::function<void()> step) {
    cancelBattleTimer();
    m_battleTimer = m_scheduler.scheduleAfter(
        delayMs,
        [this, step = std::move(step)] {
            m_battleTimer = 0;
            step();
        },
        m_context);
}

void BattleTimers::toIdle(bool newRun) {
    cancelBattleTimer();
    m_moment = QStringLiteral("idle");
    // A new run restarts the serial at zero; within a run it only increases.
    if (newRun)
        m_momentSerial = 0;
    else
        ++m_momentSerial;
}

// A new toast replaces the current one and restarts its timer, and its text clears after toastMs.
void BattleTimers::showToast(const QString& text, bool fromPlayer) {
    if (m_toastTimer != 0)
        m_scheduler.cancel(m_toastTimer);
    m_toastText = text;
    m_toastFromPlayer = fromPlayer;
    m_toastTimer = m_scheduler.scheduleAfter(
        m_timings.toastMs,
        [this] {
            m_toastTimer = 0;
            m_toastText.reset();
            changed();
        },
        m_context);
    changed();
}

}  // namespace vaylo::quest
