#include "toolkit/base/scheduler.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace vaylo {

Scheduler& Scheduler::system() {
    // Destroyed when the process exits, taking its pending timers along.
    static TimerScheduler scheduler;
    return scheduler;
}

TimerScheduler::TimerScheduler() = default;

TimerScheduler::~TimerScheduler() {
    // m_host deletes the timers (and so their callbacks) when it goes.
    m_timers.clear();
}

Scheduler::TimerId TimerScheduler::scheduleAfter(qint64 delayMs, Callback callback,
                                                 QObject* context) {
    const TimerId id = ++m_lastId;
    auto* timer = new QTimer(&m_host);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    const bool hasContext = context != nullptr;
    QObject::connect(timer, &QTimer::timeout, &m_host,
                     [this, id, timer, hasContext, guard = QPointer<QObject>(context),
                      callback = std::move(callback)] {
                         m_timers.erase(id);
                         timer->deleteLater();  // keeps this lambda alive while it runs
                         if (hasContext && !guard)
                             return;
                         callback();
                     });
    m_timers.emplace(id, timer);
    const qint64 delay = std::clamp<qint64>(delayMs, 0, std::numeric_limits<int>::max());
    timer->start(static_cast<int>(delay));
    return id;
}

void TimerScheduler::cancel(TimerId id) {
    const auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    delete it->second;
    m_timers.erase(it);
}

}  // namespace vaylo
