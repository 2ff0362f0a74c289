#include "toolkit/ui/app_lifecycle.h"

#include <gtest/gtest.h>

#include <vector>

namespace vaylo {
namespace {

struct Recorder : AppLifecycleListener {
    std::vector<AppLifecycleState> seen;
    void didChangeAppLifecycleState(AppLifecycleState s) override { seen.push_back(s); }
};

TEST(AppLifecycle, MapsQtApplicationStates) {
    EXPECT_EQ(AppLifecycle::fromQt(Qt::ApplicationActive), AppLifecycleState::resumed);
    EXPECT_EQ(AppLifecycle::fromQt(Qt::ApplicationInactive), AppLifecycleState::inactive);
    EXPECT_EQ(AppLifecycle::fromQt(Qt::ApplicationHidden), AppLifecycleState::hidden);
    EXPECT_EQ(AppLifecycle::fromQt(Qt::ApplicationSuspended), AppLifecycleState::paused);
}

TEST(AppLifecycle, TellsObserversOfChangesOnlyAndStopsAfterRemoval) {
    AppLifecycle& binding = AppLifecycle::instance();
    binding.handleStateChange(AppLifecycleState::resumed);
    Recorder a, b;
    binding.addObserver(&a);
    binding.addObserver(&a);  // twice is once
    binding.addObserver(&b);
    binding.handleStateChange(AppLifecycleState::inactive);
    binding.handleStateChange(AppLifecycleState::inactive);
    binding.removeObserver(&b);
    binding.handleStateChange(AppLifecycleState::resumed);
    binding.removeObserver(&a);
    EXPECT_EQ(a.seen, (std::vector{AppLifecycleState::inactive, AppLifecycleState::resumed}));
    EXPECT_EQ(b.seen, (std::vector{AppLifecycleState::inactive}));
}

}  // namespace
}  // namespace vaylo
