// What a test leaves running when it ends is run to its end before the next test starts. A
// coroutine whose resume is still queued (a route completed as its navigator went, a zero-time
// timer) would otherwise never resume: its frame would be kept to the end of the process, and
// LeakSanitizer reports it as leaked. The owners are gone by then, so each resumed coroutine sees
// its guard and ends.
#pragma once

#include "tests/support/keep_loaded.h"
#include "tests/support/wait.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace vaylo::test {

// Runs the posted events, deferred deletions and zero-time timers queued now, and what they queue
// in turn, for a few turns of the loop (each resume may queue one more step).
inline void runQueuedWork() {
    for (int turn = 0; turn < 4; ++turn) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        waitForZeroTimers();
    }
}

// Installed by the main of every suite that runs the app's widgets in its own process: after each
// test, the queued work runs. Mesa's software GL driver is kept loaded from the first test that
// loaded it: it is unloaded with the display at exit, and the blocks it keeps for the life of the
// process would be reported as leaked by whatever drew last.
inline void finishEachTest() {
    class FinishEachTest : public ::testing::EmptyTestEventListener {
        void OnTestEnd(const ::testing::TestInfo&) override {
            runQueuedWork();
            keepLoaded("_dri.so");
        }
    };
    ::testing::UnitTest::GetInstance()->listeners().Append(new FinishEachTest);
}

}  // namespace vaylo::test
