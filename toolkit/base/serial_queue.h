// Runs asynchronous jobs one after another, in the order they were enqueued: a job starts when
// the one before it has finished, whether it succeeded or threw. Each caller awaits its own job's
// value or exception; a failing job does not stop later ones. A job runs even if nobody awaits
// its task.
//
// A job must not enqueue onto its own queue and await that (it would wait for itself).
// Ownership: each job's function object (held in a std::function, so copyable) is kept alive
// until the job ends; the queue may be destroyed while jobs are pending (they still run in
// order).
// Threading: UI thread only.
//
// runningJobs() counts the jobs of every queue that have not finished; the application's
// shutdown waits for it to reach zero, so a write already queued is not cut off.
#pragma once

#include "toolkit/base/one_shot_event.h"

#include <QScopeGuard>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <type_traits>

namespace vaylo {

class SerialQueue {
public:
    SerialQueue() = default;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // True when every enqueued job has finished.
    bool isIdle() const { return !m_tail || m_tail->isSet(); }

    // Jobs of all queues enqueued and not yet finished.
    static int runningJobs();

    // job: a callable returning QCoro::Task<T>. Returns the task of this job's result.
    template <typename Job>
    auto enqueue(Job job) -> std::invoke_result_t<Job> {
        using TaskType = std::invoke_result_t<Job>;
        using T = typename TaskType::value_type;
        auto previous = m_tail;
        auto mine = std::make_shared<OneShotEvent>();
        m_tail = mine;
        jobStarted();
        return runInTurn<T>(std::move(previous), std::move(mine),
                            std::function<TaskType()>(std::move(job)));
    }

private:
    template <typename T>
    static QCoro::Task<T> runInTurn(std::shared_ptr<OneShotEvent> previous,
                                    std::shared_ptr<OneShotEvent> mine,
                                    std::function<QCoro::Task<T>()> job) {
        // Opens the way for the next job on every exit, thrown exceptions included.
        const auto next = qScopeGuard([mine] {
            jobFinished();
            mine->set();
        });
        if (previous)
            co_await *previous;
        co_return co_await job();
    }

    static void jobStarted();
    static void jobFinished();

    std::shared_ptr<OneShotEvent> m_tail;
};

}  // namespace vaylo
