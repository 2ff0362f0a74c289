// Runs a throw planner on a pool thread under a deadline. The planner gets its inputs by copy,
// builds its own world and returns a copy; it checks the cancel token once per simulated step.
// When the deadline passes first, the planner's token is cancelled (so the late plan stops using
// a core at its next step) and the caller's await throws TimeoutError; its fallback then takes
// over. A planner's exception reaches the caller's await too. A caller that may go away first (a
// stage that closes mid-throw) passes its own token and cancels it when it goes: the plan then
// stops at its next step instead of running on until the deadline, and the await throws
// PlanCancelledError. The deadline never cancels the caller's token: that one says only whether
// the caller still wants a plan, and a caller whose plan was late still does.
//
// Threading: call and await on the UI thread; the planner runs on QThreadPool::globalInstance().
// The scheduler must outlive the await.
#pragma once

#include "app/tactile/plans/plan_cancel_token.h"
#include "toolkit/base/scheduler.h"
#include "toolkit/base/timeout.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <QFuture>
#include <QThreadPool>
#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <memory>

namespace vaylo {

namespace detail {

template <class T>
QCoro::Task<T> awaitPlanFuture(QFuture<T> future) {
    try {
        co_return co_await future;
    } catch (const QUnhandledException& wrapped) {
        // Hand the planner's own exception on, not the pool's wrapper around it.
        if (wrapped.exception())
            std::rethrow_exception(wrapped.exception());
        throw;
    }
}

}  // namespace detail

// Dice planning allows 3200 ms, the coin search 4 s.
inline constexpr qint64 kDicePlanDeadlineMs = 3200;
inline constexpr qint64 kCoinPlanDeadlineMs = 4000;

template <class T>
QCoro::Task<T> runPlanOnWorker(Scheduler& scheduler, qint64 deadlineMs,
                               std::function<T(const PlanCancelToken&)> plan,
                               std::shared_ptr<PlanCancelToken> token = {}) {
    // The planner's own token: cancelled by the deadline, and with the caller's. The worker holds
    // both, so the caller's token lives as long as the planner reads its own.
    auto own = std::make_shared<PlanCancelToken>(token.get());
    QFuture<T> future = QtConcurrent::run(
        QThreadPool::globalInstance(), [plan = std::move(plan), token, own] { return plan(*own); });
    try {
        co_return co_await withTimeout(scheduler, deadlineMs,
                                       detail::awaitPlanFuture(std::move(future)));
    } catch (const TimeoutError&) {
        own->cancel();
        throw;
    }
}

}  // namespace vaylo
