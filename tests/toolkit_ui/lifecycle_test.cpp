#include "toolkit/ui/app_lifecycle.h"

#include "toolkit/base/app_scope.h"

#include <QGuiApplication>
#include <QPointer>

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

// The engine's detach step tells every observer once; its release step deletes the binding, so
// nothing of it stays connected to the QApplication, and a binding asked for afterwards follows
// nothing. (Last in this file: the release holds for the rest of the process.)
TEST(AppLifecycle, DetachTellsObserversOnceAndReleaseLeavesNothingOnTheApplication) {
    AppLifecycle& binding = AppLifecycle::instance();
    binding.handleStateChange(AppLifecycleState::resumed);
    Recorder observer;
    binding.addObserver(&observer);
    binding.detach();
    binding.detach();
    binding.handleStateChange(AppLifecycleState::resumed);
    EXPECT_EQ(observer.seen, std::vector{AppLifecycleState::detached});

    QPointer<AppLifecycle> released = &binding;
    releaseAppScope();
    EXPECT_TRUE(released.isNull());

    AppLifecycle& later = AppLifecycle::instance();
    EXPECT_EQ(later.state(), AppLifecycleState::detached);
    Recorder lateObserver;
    later.addObserver(&lateObserver);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(lateObserver.seen.empty());
    later.removeObserver(&lateObserver);
}

}  // namespace
}  // namespace vaylo
