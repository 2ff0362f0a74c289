// The shared frame clock in virtual time for one test: animations move only as far as the test
// advances it, so what a test sees of them does not depend on how fast the machine is. Switch it
// on before the animations it drives start (a run begun on real time would jump).
#pragma once

#include "toolkit/ui/ticker.h"

#include <chrono>

namespace vaylo::test {

struct ManualFrames {
    ManualFrames() { FrameClock::instance().setManualForTesting(true); }
    ~ManualFrames() { FrameClock::instance().setManualForTesting(false); }
    ManualFrames(const ManualFrames&) = delete;
    ManualFrames& operator=(const ManualFrames&) = delete;

    void advance(std::chrono::milliseconds by) { FrameClock::instance().advance(by); }
};

}  // namespace vaylo::test
