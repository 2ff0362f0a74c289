// Shared pieces of the throw planner tests: a smaller table under the address sanitizer (it
// slows the engine down tenfold), a dice flick, and a helper that waits for a coroutine's result.
#pragma once

#include "app/tactile/gesture.h"
#include "tests/support/sanitizer.h"
#include "tests/support/wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace vaylo::testing {

using test::kSanitized;

// A flick of this strength in the tier it earns, a little right of straight up the table; a
// negative strength is a tap.
inline GestureStrength diceFlick(double strength) {
    if (strength < 0.0)
        return GestureStrength::tap();
    return {GestureKind::flick, gestureTierFor(strength), strength, 3.0, {0.2, -1.0}};
}

// Processes events until done(); the deadline only ends a run that hangs.
template <class F>
bool processEventsUntil(F done) {
    QDeadlineTimer limit(test::kHangMs);
    while (!done() && !limit.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return done();
}

}  // namespace vaylo::testing
