// The shared services' test doubles on the system clock, with the hub's actions over them, for
// the shell's tests that open real screens in a window.
#pragma once

#include "app/live_home_actions.h"
#include "tests/support/test_app_services.h"

namespace vaylo::test {

struct ToolServices : TestAppServices {
    AppServices app = onSystemTime();
    HomeActions actions = makeHomeActions(app);
};

}  // namespace vaylo::test
