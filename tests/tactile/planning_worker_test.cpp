/*
 * Tests runPlanOnWorker, which runs a plan function on another thread with a cancel token and
 * delivers its result, its own exception, a deadline timeout or a caller's cancellation to the
 * awaiting coroutine. Each test starts the task, hands it to capture through awaitPlan, then spins
 * the event loop with waitUntil until the shared PlanOutcome is marked done. The deadline is
 * counted on a VirtualClock, so only clock.advance moves it, while the plans poll their token once
 * per real millisecond.
 */
#include "app/tactile/plans/planning_worker.h"

#include "tests/support/wait.h"
#include "toolkit/base/virtual_clock.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vaylo {
namespace {

// Processes events until done(); the deadline only ends a run that hangs.
template <class F>
bool waitUntil(F done) {
    // The limit is real time from kHangMs, unrelated to the VirtualClock that drives plan
    // deadlines.
    QDeadlineTimer limit(test::kHangMs);
    while (!done() && !limit.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return done();
}

// What a planning await ended with; filled by a coroutine that awaits the task.
struct PlanOutcome {
    std::optional<int> value;
    std::exception_ptr error;
    bool done = false;
};

// Exactly one of value or error is filled, and done is set only after that, so a test that sees
// done can read either field.
QCoro::Task<> capture(QCoro::Task<int> task, std::shared_ptr<PlanOutcome> outcome) {
    try {
        outcome->value = co_await task;
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

// The outcome is shared so the coroutine can still write it after this returns; it is filled
// later, while waitUntil processes events.
std::shared_ptr<PlanOutcome> awaitPlan(QCoro::Task<int> task) {
    auto outcome = std::make_shared<PlanOutcome>();
    capture(std::move(task), outcome);
    return outcome;
}

TEST(PlanningWorker, ReturnsThePlanOffTheCallingThread) {
    VirtualClock clock;
    const auto caller = QThread::currentThread();
    // Running on the caller's thread would yield -1, so 42 proves the plan ran elsewhere.
    auto task = runPlanOnWorker<int>(clock, kDicePlanDeadlineMs, [caller](const PlanCancelToken&) {
        return QThread::currentThread() == caller ? -1 : 42;
    });
    const auto outcome = awaitPlan(std::move(task));
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->value, 42);
}

TEST(PlanningWorker, DeadlineCancelsThePlanAtItsNextStep) {
    VirtualClock clock;
    std::atomic<bool> started{false};
    std::atomic<bool> stoppedByCancel{false};
    const auto caller = std::make_shared<PlanCancelToken>();
    auto task = runPlanOnWorker<int>(
        clock, kCoinPlanDeadlineMs,
        [&](const PlanCancelToken& token) {
            started = true;
            // A plan that would run for long: one "step" per millisecond until cancelled.
            for (int step = 0; step < 20000; ++step) {
                if (token.cancelled()) {
                    stoppedByCancel = true;
                    return step;
                }
                QThread::msleep(1);
            }
            return -1;
        },
        caller);
    const auto outcome = awaitPlan(std::move(task));
    ASSERT_TRUE(waitUntil([&] { return started.load(); }));
    // One millisecond short of the deadline nothing has ended; the single millisecond after that
    // must end the await.
    clock.advance(kCoinPlanDeadlineMs - 1);
    EXPECT_FALSE(outcome->done);
    EXPECT_FALSE(stoppedByCancel.load());
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_FALSE(outcome->value.has_value());
    // A timed-out await carries TimeoutError and no value, even though the plan itself is still
    // running.
    EXPECT_THROW(std::rethrow_exception(outcome->error), TimeoutError);
    // The deadline cancels the plan's own token, which the loop sees at its next step.
    EXPECT_TRUE(waitUntil([&] { return stoppedByCancel.load(); }));
    // The caller still wants a plan (its fallback's): only the late planner was stopped.
    EXPECT_FALSE(caller->cancelled());
}

TEST(PlanningWorker, CallersTokenStopsThePlanBeforeTheDeadline) {
    VirtualClock clock;
    auto cancel = std::make_shared<PlanCancelToken>();
    std::atomic<bool> started{false};
    auto task = runPlanOnWorker<int>(
        clock, kDicePlanDeadlineMs,
        [&](const PlanCancelToken& token) {
            started = true;
            for (int step = 0; step < 20000; ++step) {
                throwIfCancelled(&token);
                QThread::msleep(1);
            }
            return -1;
        },
        cancel);
    const auto outcome = awaitPlan(std::move(task));
    ASSERT_TRUE(waitUntil([&] { return started.load(); }));
    cancel->cancel();  // the stage closed; no virtual time passes
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    // The caller's cancel reaches the plan through its token, and throwIfCancelled surfaces it as
    // PlanCancelledError.
    EXPECT_THROW(std::rethrow_exception(outcome->error), PlanCancelledError);
}

TEST(PlanningWorker, PassesThePlannersOwnError) {
    VirtualClock clock;
    // The explicit return type lets a lambda that only throws still produce an int plan.
    auto task = runPlanOnWorker<int>(clock, kDicePlanDeadlineMs, [](const PlanCancelToken&) -> int {
        throw std::runtime_error("world blew up");
    });
    const auto outcome = awaitPlan(std::move(task));
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    ASSERT_TRUE(outcome->error);
    try {
        // Any other error type escapes this catch and fails the test as an uncaught exception.
        std::rethrow_exception(outcome->error);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "world blew up");
    }
}

}  // namespace
}  // namespace vaylo
