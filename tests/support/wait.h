// Waits on what a test needs, never on a span of time: a slow or busy machine only makes the wait
// longer. The deadline is far above any machine's time and only ends a run that hangs.
#pragma once

#include "tests/support/hang.h"

#include <QTest>

#include <functional>

namespace vaylo::test {

// Runs the event loop until `done` holds (false: the run hung).
inline bool waitUntil(const std::function<bool()>& done, int deadlineMs = kHangMs) {
    return QTest::qWaitFor(done, deadlineMs);
}

}  // namespace vaylo::test
