// Single-shot timers behind an interface, so that waits can run in virtual time in tests
// (VirtualClock). TimerScheduler is the real one over QTimer.
//
// Threading: a scheduler belongs to the thread that created it (the UI thread for the
// process-wide one); callbacks run on that thread from its event loop (or from
// VirtualClock::advance). Callbacks must not throw.
#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <functional>
#include <unordered_map>

namespace vaylo {

class Scheduler {
public:
    using TimerId = quint64;  // never 0
    using Callback = std::function<void()>;

    virtual ~Scheduler() = default;

    // Calls callback once, delayMs from now (a negative delay counts as 0). With a context, the
    // call is dropped when the context is destroyed before the timer fires.
    virtual TimerId scheduleAfter(qint64 delayMs, Callback callback,
                                  QObject* context = nullptr) = 0;
    // Drops a timer that has not fired yet; unknown and fired ids are ignored.
    virtual void cancel(TimerId id) = 0;

    // The real scheduler of the UI thread (process-wide; create it on the UI thread).
    static Scheduler& system();
};

class TimerScheduler final : public Scheduler {
public:
    TimerScheduler();
    ~TimerScheduler() override;  // pending timers are dropped

    TimerId scheduleAfter(qint64 delayMs, Callback callback, QObject* context = nullptr) override;
    void cancel(TimerId id) override;

private:
    QObject m_host;  // parent of the timers; their connections die with it
    std::unordered_map<TimerId, QObject*> m_timers;
    TimerId m_lastId = 0;
};

// Awaitable: resumes the awaiting coroutine after delayMs of the scheduler's time. The scheduler
// must outlive the wait.
class SleepAwaiter {
public:
    SleepAwaiter(Scheduler& scheduler, qint64 delayMs)
        : m_scheduler(scheduler), m_delayMs(delayMs) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) {
        m_scheduler.scheduleAfter(m_delayMs, [waiter] { waiter.resume(); });
    }
    void await_resume() const noexcept {}

private:
    Scheduler& m_scheduler;
    qint64 m_delayMs;
};

inline QCoro::Task<> sleepFor(Scheduler& scheduler, qint64 delayMs) {
    co_await SleepAwaiter(scheduler, delayMs);
}

inline QCoro::Task<> sleepFor(Scheduler& scheduler, std::chrono::milliseconds delay) {
    co_await SleepAwaiter(scheduler, delay.count());
}

}  // namespace vaylo
