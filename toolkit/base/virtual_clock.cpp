/*
 * Keeps pending timers in a map ordered by due time, then id; advance() pops them in that order,
 * moving the clock to each one's due time before running it.
 */
#include "toolkit/base/virtual_clock.h"

#include "toolkit/core/value_errors.h"

#include <string>

namespace vaylo {

VirtualClock::VirtualClock(QDateTime startUtc) : m_startUtc(std::move(startUtc)) {
    // Reinterprets the given date and time fields as UTC rather than converting them.
    m_startUtc.setTimeSpec(Qt::UTC);
}

QDateTime VirtualClock::nowUtc() const {
    return m_startUtc.addMSecs(m_monotonicMs);
}

Scheduler::TimerId VirtualClock::scheduleAfter(qint64 delayMs, Callback callback,
                                               QObject* context) {
    const TimerId id = ++m_lastId;
    // A negative delay is clamped to 0, so that timer fires on the next advance, even advance(0).
    const qint64 due = m_monotonicMs + std::max<qint64>(delayMs, 0);
    m_timers.emplace(std::pair{due, id},
                     Timer{std::move(callback), context != nullptr, QPointer<QObject>(context)});
    return id;
}

void VirtualClock::cancel(TimerId id) {
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->first.second == id) {
            m_timers.erase(it);
            return;
        }
    }
}

void VirtualClock::advance(qint64 ms) {
    if (ms < 0)
        throw ArgumentError("ms", "Time cannot go back", std::to_string(ms));
    const qint64 target = m_monotonicMs + ms;
    while (!m_timers.empty() && m_timers.begin()->first.first <= target) {
        // Extracting before the callback runs lets it schedule or cancel timers freely; a timer it
        // adds within target is picked up by this same loop.
        auto node = m_timers.extract(m_timers.begin());
        m_monotonicMs = node.key().first;
        Timer& timer = node.mapped();
        if (timer.hasContext && !timer.context)
            continue;
        timer.callback();
    }
    m_monotonicMs = target;
}

}  // namespace vaylo
