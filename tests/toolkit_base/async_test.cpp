/*
 * Tests the async toolkit against a virtual clock: the shared pending result, the serial queue,
 * the timeout race, the lifetime and run guards, and fire and forget. Each test starts coroutines
 * that suspend on sleeps of the VirtualClock, then moves time with advance(), which resumes
 * whatever is due, and checks state between steps. The helpers start, capture and captureVoid run
 * a task inside a wrapper coroutine and write its value or error message into a shared Outcome.
 * Because of that, one test can drive several callers of the same object at once and read how each
 * one ended.
 */
#include "coro_harness.h"

#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/lifetime_guard.h"
#include "toolkit/base/one_shot_event.h"
#include "toolkit/base/serial_queue.h"
#include "toolkit/base/shared_pending_result.h"
#include "toolkit/base/timeout.h"
#include "toolkit/base/virtual_clock.h"

#include "toolkit/core/debug_log.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vaylo {
namespace {

// Awaits a task and records what it gave, so tests can drive several callers at once.
template <typename T>
struct Outcome {
    // Set only once the awaited task has settled, whether with a value or a failure, so a test
    // checks it before it reads value or error.
    bool done = false;
    // Left empty when the task threw.
    std::optional<T> value;
    // The what() text of a caught std::exception, so tests compare failures by message; empty on
    // success.
    std::string error;
};

template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out) {
    // Only std::exception is caught here; the message is kept rather than the exception object.
    try {
        out->value = co_await task;
    } catch (const std::exception& e) {
        out->error = e.what();
    }
    out->done = true;
}

// A void task has no value to store, so a value of true records that it finished without throwing.
QCoro::Task<> captureVoid(QCoro::Task<> task, std::shared_ptr<Outcome<bool>> out) {
    try {
        co_await task;
        out->value = true;
    } catch (const std::exception& e) {
        out->error = e.what();
    }
    out->done = true;
}

template <typename T>
std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task) {
    auto out = std::make_shared<Outcome<T>>();
    // The task that capture returns is not kept; the result is read through the Outcome, which
    // capture shares.
    capture(std::move(task), out);
    return out;
}

// --- shared pending result -----------------------------------------------------------------

TEST(SharedPendingResultTest, ConcurrentCallersShareOneRunAndLaterCallsStartAnew) {
    VirtualClock clock;
    SharedPendingResult<int> shared;
    int starts = 0;
    // Each call counts as a new run and yields run times ten, so the values show which run a
    // waiter joined: 10 for the first run, 20 for the second.
    auto slow = [&]() -> QCoro::Task<int> {
        const int run = ++starts;
        co_await sleepFor(clock, 100);
        co_return run * 10;
    };
    auto a = start(shared.run(slow));
    auto b = start(shared.run(slow));
    clock.advance(50);
    // c joins at 50 ms while the first run is still pending, so starts stays at 1 and all three
    // callers receive 10 when it ends at 100 ms.
    auto c = start(shared.run(slow));
    EXPECT_TRUE(shared.isPending());
    EXPECT_EQ(starts, 1);
    clock.advance(50);
    for (const auto& out : {a, b, c}) {
        ASSERT_TRUE(out->done);
        EXPECT_EQ(out->value, 10);
    }
    EXPECT_FALSE(shared.isPending());

    // Once a run has settled, the next call starts a fresh one: starts becomes 2, and d gets 2 ×
    // 10 = 20 after another 100 ms.
    auto d = start(shared.run(slow));
    EXPECT_EQ(starts, 2);
    clock.advance(100);
    EXPECT_EQ(d->value, 20);
}

TEST(SharedPendingResultTest, EveryWaiterGetsTheWholeValueNotAMovedFromOne) {
    VirtualClock clock;
    SharedPendingResult<std::string> shared;
    auto slow = [&]() -> QCoro::Task<std::string> {
        co_await sleepFor(clock, 10);
        co_return std::string(64, 'x');  // long enough to live on the heap and be moved away
    };
    auto a = start(shared.run(slow));
    auto b = start(shared.run(slow));
    auto c = start(shared.run(slow));
    clock.advance(10);
    // If the value were moved out to the first waiter, the later waiters would see an emptied
    // string instead of 64 x's.
    for (const auto& out : {a, b, c}) {
        ASSERT_TRUE(out->done);
        EXPECT_EQ(out->value, std::string(64, 'x'));
    }
}

TEST(SharedPendingResultTest, DropStartsANewRunWhileTheOldOneServesItsWaiters) {
    VirtualClock clock;
    SharedPendingResult<int> shared;
    int starts = 0;
    auto slow = [&]() -> QCoro::Task<int> {
        const int run = ++starts;
        // The sleep grows with the run number: run 1 ends at 100 ms and run 2, started at 0, ends
        // at 200 ms.
        co_await sleepFor(clock, 100 * run);
        co_return run;
    };
    auto first = start(shared.run(slow));
    shared.drop();
    EXPECT_FALSE(shared.isPending());
    auto second = start(shared.run(slow));
    EXPECT_EQ(starts, 2);
    clock.advance(100);
    // At 100 ms the dropped run still serves first with 1, while second waits for its own run to
    // end at 200 ms.
    EXPECT_EQ(first->value, 1);
    // The old run's end must not clear the new run in flight.
    EXPECT_TRUE(shared.isPending());
    EXPECT_FALSE(second->done);
    clock.advance(100);
    EXPECT_EQ(second->value, 2);
    EXPECT_FALSE(shared.isPending());
}

TEST(SharedPendingResultTest, EveryWaiterGetsTheFailureAndTheNextCallRetries) {
    VirtualClock clock;
    SharedPendingResult<std::string> shared;
    int starts = 0;
    auto failing = [&]() -> QCoro::Task<std::string> {
        ++starts;
        co_await sleepFor(clock, 10);
        throw std::runtime_error("offline");
    };
    auto a = start(shared.run(failing));
    auto b = start(shared.run(failing));
    clock.advance(10);
    EXPECT_EQ(a->error, "offline");
    EXPECT_EQ(b->error, "offline");

    // An operation that finishes without suspending, and one that throws before returning a task.
    auto c = start(shared.run([&]() -> QCoro::Task<std::string> { co_return "quick"; }));
    EXPECT_EQ(c->value, "quick");
    auto d =
        start(shared.run([]() -> QCoro::Task<std::string> { throw std::logic_error("early"); }));
    EXPECT_EQ(d->error, "early");
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(shared.isPending());
}

TEST(SharedPendingResultTest, WaitersAreServedAfterTheSharedResultIsDestroyed) {
    VirtualClock clock;
    // The shared result is destroyed while its run is in flight; op's capture keeps the string
    // alive, and both waiters are still settled at 10 ms.
    auto shared = std::make_unique<SharedPendingResult<void>>();
    auto captured = std::make_shared<std::string>("kept alive by the run");
    auto op = [&clock, captured]() -> QCoro::Task<> {
        co_await sleepFor(clock, 10);
        EXPECT_EQ(*captured, "kept alive by the run");
    };
    auto a = std::make_shared<Outcome<bool>>();
    captureVoid(shared->run(op), a);
    auto b = std::make_shared<Outcome<bool>>();
    captureVoid(shared->run(op), b);
    shared.reset();
    clock.advance(10);
    EXPECT_TRUE(a->done && a->value);
    EXPECT_TRUE(b->done && b->value);
}

// Awaits the run in flight, then begins the next one from inside its resumption, the way a
// stage's caller rolls again on a result.
QCoro::Task<> startAgainOnResult(SharedPendingResult<std::string>& shared,
                                 std::shared_ptr<Outcome<std::string>> first,
                                 std::shared_ptr<Outcome<std::string>> second) {
    // The join is taken before suspending, so the resumption below sees the settled run. start()
    // succeeds only because the finished run is cleared before this waiter resumes; otherwise it
    // would throw, as the second start() does in the next test.
    auto joined = shared.join();
    first->value = co_await std::move(joined);
    first->done = true;
    capture(shared.start(), second);
}

TEST(SharedPendingResultTest, TheOwnerSettlesItsRunForEveryWaiterWithAValueOrAReason) {
    SharedPendingResult<std::string> shared;
    // start() opens a run that has no operation; only complete() or fail() from the owner settles
    // it, and join() adds waiters to it.
    auto a = start(shared.start());
    auto b = start(shared.join());
    EXPECT_TRUE(shared.isPending());
    EXPECT_THROW(shared.start(), std::logic_error);
    EXPECT_FALSE(a->done || b->done);
    shared.fail(std::make_exception_ptr(std::runtime_error("stage disposed")));
    EXPECT_EQ(a->error, "stage disposed");
    EXPECT_EQ(b->error, "stage disposed");
    EXPECT_FALSE(shared.isPending());
    EXPECT_THROW(shared.join(), std::logic_error);
    // With nothing in flight, fail() and complete() are expected to return quietly, without a
    // throw.
    shared.fail(std::make_exception_ptr(std::runtime_error("again")));  // nothing in flight
    shared.complete("nothing in flight");

    // A value reaches every waiter whole, and the run is gone before they resume.
    auto c = start(shared.start());
    auto first = std::make_shared<Outcome<std::string>>();
    auto second = std::make_shared<Outcome<std::string>>();
    startAgainOnResult(shared, first, second);
    // c and first both receive the whole string; first's resumption then begins a new run, which
    // stays pending until the fail with "replaced".
    shared.complete(std::string(64, 'x'));
    EXPECT_EQ(c->value, std::string(64, 'x'));
    EXPECT_EQ(first->value, std::string(64, 'x'));
    EXPECT_TRUE(shared.isPending());  // the run the resumed waiter began
    EXPECT_FALSE(second->done);
    shared.fail(std::make_exception_ptr(std::runtime_error("replaced")));
    EXPECT_EQ(second->error, "replaced");
}

TEST(SharedPendingResultTest, AnOperationRunFailedByItsOwnerEndsAtOnceAndItsLateValueIsDropped) {
    VirtualClock clock;
    SharedPendingResult<int> shared;
    auto slow = [&]() -> QCoro::Task<int> {
        co_await sleepFor(clock, 100);
        co_return 7;
    };
    auto a = start(shared.run(slow));
    // The owner fails a run that run() started: a ends at once, before the 100 ms sleep is over.
    shared.fail(std::make_exception_ptr(std::runtime_error("cancelled")));
    EXPECT_EQ(a->error, "cancelled");
    auto b = start(shared.run(slow));  // a new run, not the failed one
    // Both sleeps end at 100 ms. The failed run's late 7 is dropped, so a keeps its error and no
    // value, while b's new run delivers 7.
    clock.advance(100);
    EXPECT_EQ(a->error, "cancelled");
    EXPECT_FALSE(a->value.has_value());
    EXPECT_EQ(b->value, 7);
    EXPECT_FALSE(shared.isPending());
}

// --- serial queue ---------------------------------------------------------------------------

TEST(SerialQueueTest, JobsRunOneAfterAnotherAndAFailureDoesNotStopTheRest) {
    VirtualClock clock;
    auto queue = std::make_unique<SerialQueue>();
    std::vector<std::string> log;
    // Each job logs its start and end at virtual time; a failing job throws only after logging its
    // end.
    auto job = [&](std::string name, qint64 ms, bool fail) {
        return [&, name, ms, fail]() -> QCoro::Task<std::string> {
            log.push_back(name + " start@" + std::to_string(clock.monotonicMs()));
            co_await sleepFor(clock, ms);
            log.push_back(name + " end@" + std::to_string(clock.monotonicMs()));
            if (fail)
                throw std::runtime_error(name + " failed");
            co_return name;
        };
    };
    auto a = start(queue->enqueue(job("a", 30, false)));
    auto b = start(queue->enqueue(job("b", 10, true)));
    queue->enqueue(job("c", 0, false));  // nobody awaits it; it still runs in turn
    auto d = start(queue->enqueue(job("d", 5, false)));
    EXPECT_FALSE(queue->isIdle());
    queue.reset();  // pending jobs outlive the queue

    // Trace: a runs 0–30, b runs 30–40 and fails, c runs 0 ms at 40, and d runs 40–45. b's failure
    // neither stops c nor changes d's result.
    clock.advance(100);
    EXPECT_EQ(log, (std::vector<std::string>{"a start@0", "a end@30", "b start@30", "b end@40",
                                             "c start@40", "c end@40", "d start@40", "d end@45"}));
    EXPECT_EQ(a->value, "a");
    EXPECT_EQ(b->error, "b failed");
    EXPECT_EQ(d->value, "d");
}

// On an idle queue, enqueue runs the job straight away: it finishes inside the call, and the queue
// is idle again before enqueue returns.
TEST(SerialQueueTest, IdleQueueStartsAJobAtOnce) {
    SerialQueue queue;
    EXPECT_TRUE(queue.isIdle());
    bool ran = false;
    auto task = queue.enqueue([&]() -> QCoro::Task<> {
        ran = true;
        co_return;
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(task.isReady());
    EXPECT_TRUE(queue.isIdle());
}

// --- timeout race ---------------------------------------------------------------------------

QCoro::Task<int> valueAfter(Scheduler& scheduler, qint64 ms, int value) {
    co_await sleepFor(scheduler, ms);
    co_return value;
}

QCoro::Task<int> failureAfter(Scheduler& scheduler, qint64 ms) {
    co_await sleepFor(scheduler, ms);
    throw std::runtime_error("refused");
}

TEST(TimeoutTest, RaceBetweenTaskAndTimer) {
    struct Row {
        qint64 taskMs;
        bool taskFails;
        std::optional<int> value;
        std::string error;
    };
    // The timeout is 100 ms in every row; taskMs is when the wrapped task settles.
    const Row rows[] = {
        {99, false, 7, ""},
        {100, false, 7, ""},  // due together: the task's timer was set first and fires first
        {101, false, std::nullopt, "Timed out after 100 ms"},
        {250, false, std::nullopt, "Timed out after 100 ms"},
        {40, true, std::nullopt, "refused"},
        {0, false, 7, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.taskMs);
        VirtualClock clock;
        auto task =
            row.taskFails ? failureAfter(clock, row.taskMs) : valueAfter(clock, row.taskMs, 7);
        auto out = start(withTimeout(clock, 100, std::move(task)));
        // Advances to one ms before the earlier of the task and the deadline. With 101 that is 99
        // ms, and nothing may have settled yet. The 0 row has no earlier moment, so it skips this
        // check.
        if (row.taskMs > 0) {
            clock.advance(std::min<qint64>(row.taskMs, 100) - 1);
            EXPECT_FALSE(out->done) << "settled too early";
        }
        clock.advance(1000);  // the late task finishes too; its result is dropped
        ASSERT_TRUE(out->done);
        EXPECT_EQ(out->value, row.value);
        EXPECT_EQ(out->error, row.error);
        // Whichever side lost, its timer has run or been cancelled, and none is left on the clock.
        EXPECT_EQ(clock.pendingTimers(), 0u);
    }
}

TEST(TimeoutTest, TimeoutErrorCarriesTheDeadline) {
    VirtualClock clock;
    bool caught = false;
    auto probe = [&]() -> QCoro::Task<> {
        try {
            co_await withTimeout(clock, 30, sleepFor(clock, 1000));
        } catch (const TimeoutError& e) {
            // The error carries the deadline it was given, 30 ms, not the 1000 ms that the inner
            // sleep would take.
            caught = e.timeoutMs() == 30;
        }
    };
    auto task = probe();
    clock.advance(1000);
    EXPECT_TRUE(caught);
}

// --- lifetime guard and await after close ---------------------------------------------------

TEST(LifetimeGuardTest, TokensLapseWhenTheLifetimeEndsOrTheGuardGoes) {
    auto guard = std::make_unique<LifetimeGuard>();
    const auto early = guard->token();
    // A token is true while its guard lives and has not ended. end() lapses tokens taken earlier,
    // and any token taken later is false.
    EXPECT_TRUE(early);
    EXPECT_FALSE(guard->ended());
    guard->end();
    guard->end();  // idempotent
    EXPECT_TRUE(guard->ended());
    EXPECT_FALSE(early);
    EXPECT_FALSE(guard->token()) << "a token taken after the end is never valid";

    auto kept = std::make_unique<LifetimeGuard>();
    const auto held = kept->token();
    // Destroying the guard lapses its tokens as well; a default-constructed Token is always false.
    kept.reset();
    EXPECT_FALSE(held);
    EXPECT_FALSE(LifetimeGuard::Token());
}

TEST(RunGuardTest, ANewerRunTheEndOfRunsOrOfTheOwnerEachLapseARun) {
    auto owner = std::make_unique<LifetimeGuard>();
    auto runs = std::make_unique<RunGuard>(*owner);
    const auto first = runs->beginRun();
    EXPECT_TRUE(first);
    EXPECT_TRUE(runs->current());
    // Each beginRun lapses the token of the previous run, so only the newest run is current.
    const auto second = runs->beginRun();
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    runs->endRun();
    EXPECT_FALSE(second);

    const auto third = runs->beginRun();
    // Ending the owner lapses the current run, and from then on beginRun hands out tokens that are
    // false.
    owner->end();  // the owner's destructor begins; the RunGuard member still exists
    EXPECT_FALSE(third);
    EXPECT_FALSE(runs->beginRun()) << "no run of an ended owner is current";

    // A RunGuard with no owner works by itself, and destroying it lapses its tokens.
    RunGuard unbound;
    const auto free = unbound.beginRun();
    EXPECT_TRUE(free);
    auto gone = std::make_unique<RunGuard>();
    const auto orphan = gone->beginRun();
    gone.reset();
    EXPECT_FALSE(orphan);
    EXPECT_FALSE(RunGuard::Token());
}

// A widget-like owner whose member, when torn down, resumes a coroutine of the owner at once
// (as a stage fails the roll it still owes): the coroutine runs inside the owner's destructor.
class Pending {
public:
    ~Pending() {
        // The event is taken out before set(), so the coroutine resumed by set() finds m_event
        // already cleared; that resumption runs inside this destructor.
        if (auto event = std::exchange(m_event, nullptr))
            event->set();
    }
    QCoro::Task<> wait() {
        auto event = std::make_shared<OneShotEvent>();
        m_event = event;
        co_await *event;
    }

private:
    std::shared_ptr<OneShotEvent> m_event;
};

class Owner : public QObject {
public:
    explicit Owner(bool endFirst) : m_endFirst(endFirst) {}
    ~Owner() override {
        // The order decides what the resumed run sees: end() before reset() lapses its token.
        // Without end(), m_lifetime is still alive during reset(), so the token stays valid.
        if (m_endFirst)
            m_lifetime.end();
        m_pending.reset();
    }

    QCoro::Task<> run(std::shared_ptr<std::string> trace) {
        // The QPointer is cleared only by QObject's destructor, which runs after the body of
        // ~Owner, so inside reset() it still reads as set.
        QPointer<Owner> self(this);
        const LifetimeGuard::Token alive = m_lifetime.token();
        auto wait = m_pending->wait();
        co_await std::move(wait);
        *trace = std::string(self ? "pointer set" : "pointer clear") +
                 (alive ? ", token valid" : ", token lapsed");
    }

private:
    bool m_endFirst;
    std::unique_ptr<Pending> m_pending = std::make_unique<Pending>();
    LifetimeGuard m_lifetime;
};

TEST(LifetimeGuardTest, OnlyATokenEndedFirstSeesTheOwnerGoingWhenAMemberResumesTheWait) {
    for (const bool endFirst : {true, false}) {
        SCOPED_TRACE(endFirst);
        auto trace = std::make_shared<std::string>();
        auto owner = std::make_unique<Owner>(endFirst);
        auto task = owner->run(trace);
        owner.reset();
        // A QPointer is still set inside the destructor; only the token ended first lapsed.
        EXPECT_EQ(*trace, endFirst ? "pointer set, token lapsed" : "pointer set, token valid");
    }
}

// A QObject that loads something slow and stores it; it may be closed while loading.
class Loader : public QObject {
public:
    explicit Loader(Scheduler& scheduler) : m_scheduler(scheduler) {}

    QCoro::Task<> load(std::shared_ptr<std::string> trace) {
        const LifetimeGuard::Token alive = m_lifetime.token();
        Scheduler& scheduler = m_scheduler;  // copied out: members are gone after a close
        co_await sleepFor(scheduler, 100);
        // The token is checked before any member is touched; after a delete, m_value must not be
        // written.
        if (!alive) {
            *trace = "resumed after close, member untouched";
            co_return;
        }
        m_value = "loaded";
        *trace = "stored";
    }
    std::string m_value;

private:
    Scheduler& m_scheduler;
    LifetimeGuard m_lifetime;
};

// A plain object whose newer run supersedes an older one.
struct Counter {
    RunGuard runs;
    int applied = 0;

    QCoro::Task<> refresh(Scheduler& scheduler, qint64 ms, int value) {
        // Starting a refresh lapses the run of any older refresh that is still sleeping.
        const auto run = runs.beginRun();
        co_await sleepFor(scheduler, ms);
        if (!run)
            co_return;
        applied = value;
    }
};

TEST(AwaitAfterCloseTest, OwnerDeletedWhileSuspendedIsNotTouched) {
    VirtualClock clock;
    auto trace = std::make_shared<std::string>();
    auto* loader = new Loader(clock);
    auto task = loader->load(trace);
    delete loader;
    clock.advance(100);
    EXPECT_EQ(*trace, "resumed after close, member untouched");

    auto kept = std::make_unique<Loader>(clock);
    auto task2 = kept->load(trace);
    clock.advance(100);
    EXPECT_EQ(kept->m_value, "loaded");
}

TEST(AwaitAfterCloseTest, StaleOrOrphanedRunsDropTheirResult) {
    VirtualClock clock;
    auto counter = std::make_unique<Counter>();
    // The newer run, 10 ms long, applies 2 at 10 ms. The older run resumes at 50 ms, finds its
    // token lapsed and leaves 2 in place.
    auto older = counter->refresh(clock, 50, 1);
    auto newer = counter->refresh(clock, 10, 2);
    clock.advance(50);
    EXPECT_EQ(counter->applied, 2) << "the older run finished last but is stale";

    auto orphan = counter->refresh(clock, 10, 3);
    // Destroying the counter destroys its RunGuard, which lapses orphan's token, so the resumption
    // returns without writing.
    counter.reset();
    clock.advance(10);  // under ASan a write to the freed counter would fail here
    EXPECT_TRUE(orphan.isReady());
}

// --- fire and forget ------------------------------------------------------------------------

TEST(FireAndForgetTest, FailuresAreLoggedNotThrown) {
    // Collects the debug log lines, so the test can check which failures were logged and in what
    // order.
    ScopedDebugLogCapture capture;
    VirtualClock clock;
    bool finished = false;
    fireAndForget(
        [&]() -> QCoro::Task<> {
            co_await sleepFor(clock, 10);
            finished = true;
        },
        "Quiet");
    fireAndForget(failureAfter(clock, 20), "History");
    // This task throws before its first suspension, so it is logged at once, before any time
    // passes.
    fireAndForget([]() -> QCoro::Task<int> { throw std::logic_error("before the first wait"); },
                  "Themes");
    fireAndForget(
        [&]() -> QCoro::Task<> {
            co_await sleepFor(clock, 5);
            // 42 is not a std::exception, so it is logged as an unknown error.
            throw 42;
        },
        "Odd");

    EXPECT_EQ(capture.lines(),
              std::vector<std::string>{"[Themes] Background task failed: before the first wait"});
    // At 20 ms, Odd (which failed at 5 ms) is logged before History (which failed at 20 ms). Quiet
    // finishes without adding a log line.
    clock.advance(20);
    EXPECT_TRUE(finished);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                   "[Themes] Background task failed: before the first wait",
                                   "[Odd] Background task failed: unknown error",
                                   "[History] Background task failed: refused",
                               }));
}

}  // namespace
}  // namespace vaylo
