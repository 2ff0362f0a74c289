// The timed parts of a quest run: the battle stage's moment ("idle", "hero_attack", ...) with
// the one battle timer that moves it on (a moment settling back to idle, a sequence of moments,
// the pause before the next room), and the roll toast that hides itself.
//
// A timer step belongs to the run that was live when it was scheduled (`liveRun`: a token of the
// screen's run while a run is on, an invalid one otherwise); a step whose run is no longer live
// changes nothing. A step that changes what the page shows calls `changed`.
//
// Ownership: the scheduler and the context must outlive the timers; timers are dropped with the
// context. Threading: UI thread only.
#pragma once

#include "toolkit/base/lifetime_guard.h"
#include "toolkit/base/scheduler.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QObject;

namespace vaylo::quest {

class BattleTimers {
public:
    struct Timings {
        int toastMs = 0;
        int sequenceStepMs = 0;    // between the moments of a sequence
        int sequenceSettleMs = 0;  // from the last moment of a sequence back to idle
    };
    struct Hooks {
        std::function<RunGuard::Token()> liveRun;
        std::function<void()> changed;
    };

    BattleTimers(Scheduler& scheduler, QObject* context, Timings timings, Hooks hooks);
    ~BattleTimers();
    BattleTimers(const BattleTimers&) = delete;
    BattleTimers& operator=(const BattleTimers&) = delete;

    const QString& moment() const { return m_moment; }
    // Counts every new moment, so that the same moment played twice is seen twice.
    int momentSerial() const { return m_momentSerial; }
    const std::optional<QString>& toastText() const { return m_toastText; }
    bool toastFromPlayer() const { return m_toastFromPlayer; }

    // A new moment, in place of whatever the battle timer had pending; with `settleAfterMs`
    // (and a moment other than idle) it returns to idle that much later.
    void setMoment(const QString& moment, std::optional<int> settleAfterMs = {});
    // The moments one after another, a step apart, then idle (an empty list: idle after the
    // settle time).
    void playSequence(std::vector<QString> moments);
    // `step` after `delayMs` on the battle timer, in place of whatever it had pending. The step
    // runs whatever the run then.
    void after(int delayMs, std::function<void()> step);
    // Back to idle, the battle timer cancelled; `newRun`: the moment serial starts over.
    void toIdle(bool newRun);
    void cancelBattleTimer();
    // Shows the toast for the toast time (a toast still up is replaced), then hides it.
    void showToast(const QString& text, bool fromPlayer);
    void cancelAll();

private:
    void changed();

    Scheduler& m_scheduler;
    QObject* m_context;
    Timings m_timings;
    Hooks m_hooks;
    QString m_moment = QStringLiteral("idle");
    int m_momentSerial = 0;
    Scheduler::TimerId m_battleTimer = 0;
    std::optional<QString> m_toastText;
    bool m_toastFromPlayer = true;
    Scheduler::TimerId m_toastTimer = 0;
};

}  // namespace vaylo::quest
