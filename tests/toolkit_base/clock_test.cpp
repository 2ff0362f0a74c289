/*
 * Tests the two Scheduler implementations and the system Clock. VirtualClock moves only when
 * advance is called: it steps monotonic and UTC time together and runs due timers in due-time
 * order, including timers that callbacks schedule inside the same advance. TimerScheduler fires on
 * the Qt event loop that test::runTask spins. sleepFor awaits either scheduler, so a coroutine on
 * the virtual clock resumes without any real waiting.
 */
#include "coro_harness.h"

#include "toolkit/base/clock.h"
#include "toolkit/base/scheduler.h"
#include "toolkit/base/virtual_clock.h"
#include "toolkit/core/value_errors.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vaylo {
namespace {

TEST(VirtualClockTest, TimersFireInDueOrderEachAtItsOwnTime) {
    // A fixed UTC start lets nowUtc be checked as start plus the elapsed milliseconds.
    const QDateTime start(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    VirtualClock clock(start);
    std::vector<std::string> fired;
    // Returns a callback that logs its name with the clock's monotonic time when it fires, for
    // example "a@100".
    auto record = [&](std::string name) {
        return [&fired, &clock, name] {
            fired.push_back(name + "@" + std::to_string(clock.monotonicMs()));
        };
    };
    clock.scheduleAfter(300, record("c"));
    clock.scheduleAfter(100, record("a"));
    clock.scheduleAfter(100, record("b"));  // same due time: scheduling order
    // A negative delay counts as due now, so it fires at 0, before a.
    clock.scheduleAfter(-5, record("now"));
    clock.scheduleAfter(150, [&] {
        fired.push_back("chain@" + std::to_string(clock.monotonicMs()));
        // Scheduled at 150 with a delay of 50, so due at 200, which is within the 250 of the
        // advance below.
        clock.scheduleAfter(50, record("chained"));  // due at 200, inside this advance
    });
    const auto cancelled = clock.scheduleAfter(120, record("cancelled"));
    clock.cancel(cancelled);

    // Fires now, a, b, chain and chained; c at 300 stays pending and the cancelled timer never
    // runs.
    clock.advance(250);
    EXPECT_EQ(fired,
              (std::vector<std::string>{"now@0", "a@100", "b@100", "chain@150", "chained@200"}));
    EXPECT_EQ(clock.monotonicMs(), 250);
    EXPECT_EQ(clock.nowUtc(), start.addMSecs(250));
    EXPECT_EQ(clock.nowUtc().timeSpec(), Qt::UTC);
    EXPECT_EQ(clock.nowLocal(), clock.nowUtc());  // same instant
    EXPECT_EQ(clock.pendingTimers(), 1u);

    // 250 + 49 = 299, still one millisecond short of c.
    clock.advance(49);
    EXPECT_EQ(fired.size(), 5u);
    clock.advance(1);
    EXPECT_EQ(fired.back(), "c@300");
    // Time cannot go backwards.
    EXPECT_THROW(clock.advance(-1), ArgumentError);
}

TEST(VirtualClockTest, TimerOfADestroyedContextIsDropped) {
    VirtualClock clock;
    auto context = std::make_unique<QObject>();
    int calls = 0;
    // The timer tied to a context is dropped once that QObject is destroyed; the one with nullptr
    // has no such tie and still fires.
    clock.scheduleAfter(
        10, [&] { ++calls; }, context.get());
    clock.scheduleAfter(
        10, [&] { ++calls; }, nullptr);
    context.reset();
    clock.advance(10);
    EXPECT_EQ(calls, 1);
}

QCoro::Task<> sleepThenMark(Scheduler& scheduler, qint64 ms, std::shared_ptr<bool> woke) {
    co_await sleepFor(scheduler, ms);
    *woke = true;
}

TEST(VirtualClockTest, SleepForResumesOnlyWhenVirtualTimeHasPassed) {
    VirtualClock clock;
    auto woke = std::make_shared<bool>(false);
    // The coroutine runs until sleepFor and suspends; only advance resumes it, with no event loop
    // involved.
    auto task = sleepThenMark(clock, 60'000, woke);
    clock.advance(59'999);
    EXPECT_FALSE(*woke);
    clock.advance(1);
    EXPECT_TRUE(*woke);
    // The last advance resumes and finishes the coroutine synchronously.
    EXPECT_TRUE(task.isReady());
}

TEST(TimerSchedulerTest, FiresOnTheEventLoopAndHonoursCancelAndContext) {
    TimerScheduler scheduler;
    std::vector<int> fired;
    auto context = std::make_unique<QObject>();
    scheduler.scheduleAfter(5, [&] { fired.push_back(1); });
    const auto cancelled = scheduler.scheduleAfter(1, [&] { fired.push_back(2); });
    scheduler.scheduleAfter(
        1, [&] { fired.push_back(3); }, context.get());
    // 2 is cancelled and 3 loses its context below, so only 1 may fire.
    scheduler.cancel(cancelled);
    scheduler.cancel(cancelled);  // twice is harmless
    context.reset();

    QElapsedTimer elapsed;
    elapsed.start();
    // Spinning the event loop for 30 ms gives the 5 ms timer time to fire.
    test::runTask(sleepFor(scheduler, std::chrono::milliseconds(30)));
    // 29 leaves a millisecond for timer rounding.
    EXPECT_GE(elapsed.elapsed(), 29);
    EXPECT_EQ(fired, std::vector<int>{1});
}

TEST(TimerSchedulerTest, DestroyedSchedulerDropsItsTimers) {
    int calls = 0;
    {
        TimerScheduler scheduler;
        // Even a zero delay waits for the event loop, so destroying the scheduler first must drop
        // the timer.
        scheduler.scheduleAfter(0, [&] { ++calls; });
    }
    // Spinning the loop gives a timer that was wrongly kept the chance to run.
    test::runTask(sleepFor(Scheduler::system(), 5));
    EXPECT_EQ(calls, 0);
}

TEST(SystemClockTest, UtcAndMonotonic) {
    const Clock& clock = Clock::system();
    EXPECT_EQ(clock.nowUtc().timeSpec(), Qt::UTC);
    // The clock's reading lies between two readings of the system's, however long the calls take.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QDateTime now = clock.nowUtc();
    const QDateTime after = QDateTime::currentDateTimeUtc();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    const qint64 a = clock.monotonicMs();
    test::runTask(sleepFor(Scheduler::system(), 20));
    // 19 rather than 20 allows for rounding of the sleep.
    EXPECT_GE(clock.monotonicMs() - a, 19);
}

}  // namespace
}  // namespace vaylo
