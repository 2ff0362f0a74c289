// Virtual time for tests: a Clock and a Scheduler whose time moves only when the test calls
// advance(). Timers due within the advance fire in order of due time (then of scheduling), each
// seeing the clock at its due time; a timer scheduled by a callback fires in the same advance
// when it falls due within it.
//
// Threading: the test's thread only. Destroying it drops its pending timers (a coroutine waiting
// on one is never resumed), so tests run their flows to the end.
#pragma once

#include "toolkit/base/clock.h"
#include "toolkit/base/scheduler.h"

#include <map>
#include <utility>

namespace vaylo {

class VirtualClock final : public Clock, public Scheduler {
public:
    // Starts at the given wall-clock time (UTC) with monotonic time 0.
    explicit VirtualClock(QDateTime startUtc = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));

    QDateTime nowUtc() const override;
    qint64 monotonicMs() const override { return m_monotonicMs; }

    TimerId scheduleAfter(qint64 delayMs, Callback callback, QObject* context = nullptr) override;
    void cancel(TimerId id) override;

    // Moves time forward by ms (>= 0), firing the timers that fall due.
    void advance(qint64 ms);
    std::size_t pendingTimers() const { return m_timers.size(); }

private:
    struct Timer {
        Callback callback;
        bool hasContext;
        QPointer<QObject> context;
    };

    QDateTime m_startUtc;
    qint64 m_monotonicMs = 0;
    TimerId m_lastId = 0;
    // Keyed by (due time, id): ids grow, so equal due times fire in scheduling order.
    std::map<std::pair<qint64, TimerId>, Timer> m_timers;
};

}  // namespace vaylo
