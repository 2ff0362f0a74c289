// Waits on what a test needs, never on a span of time: a slow or busy machine only makes the wait
// longer. The deadline is far above any machine's time and only ends a run that hangs.
#pragma once

#include "tests/support/hang.h"

#include <QTest>
#include <QTimer>

#include <functional>

namespace vaylo::test {

// Runs the event loop until `done` holds (false: the run hung).
inline bool waitUntil(const std::function<bool()>& done, int deadlineMs = kHangMs) {
    return QTest::qWaitFor(done, deadlineMs);
}

// Runs the event loop until a zero-time timer started now has fired: every zero-time timer
// started before it (work put off to "a later turn of the loop") has run by then, as Qt fires
// timers that are due in the order they were started.
inline bool waitForZeroTimers(int deadlineMs = kHangMs) {
    QTimer last;
    last.setSingleShot(true);
    bool fired = false;
    QObject::connect(&last, &QTimer::timeout, [&fired] { fired = true; });
    last.start(0);
    return waitUntil([&] { return fired; }, deadlineMs);
}

}  // namespace vaylo::test
