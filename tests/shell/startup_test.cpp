/*
 * Tests the app's startup sequence, the shared start of the account runtime, and the lifecycle
 * observer, each against recording fakes. RecordingEnvironment stands in for StartupEnvironment:
 * every override appends a tag to `steps`, so comparing that vector shows the order runAppStartup
 * calls them in and where a thrown step's log line lands. AppPlatformTest installs FakeRuntime as
 * the runtime instance and resets the cached start before and after each test. The observer table
 * feeds lifecycle states to AppLifecycleObserver and moves a VirtualClock between them, then
 * checks what reached the analytics and ad fakes.
 */
#include "app/app_lifecycle_observer.h"
#include "app/app_startup.h"
#include "app/platform/app_platform.h"
#include "app/services/cosmetic_service.h"
#include "toolkit/base/memory_preferences_store.h"
#include "toolkit/base/virtual_clock.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>
#include <stdexcept>
#include "toolkit/core/debug_log.h"

using namespace std::chrono_literals;

namespace vaylo {
namespace {

// Records every step; steps 3, 6 and 7 really suspend so that the order shows each one finishing
// before the next begins.
class RecordingEnvironment : public StartupEnvironment {
public:
    // debugLog pushes "log " plus the line, so log output sits among the steps in the order it was
    // written.
    std::vector<QString> steps;
    std::vector<ScreenOrientation> orientations;
    // Checked only after the sleep, so a failing run records "platform start" but never "platform
    // done".
    bool platformThrows = false;
    bool orientationThrows = false;
    // When set, initializeCosmetics awaits the service's own initialize after its sleep; null
    // skips it.
    CosmeticService* cosmetics = nullptr;

    void initializeToolkitBindings() override { steps.push_back("bindings"); }
    void debugLog(const QString& line) override { steps.push_back("log " + line); }
    QCoro::Task<> initializeAnalytics() override {
        steps.push_back("analytics start");
        co_await QCoro::sleepFor(5ms);
        steps.push_back("analytics done");
    }
    QCoro::Task<> logAppFirstOpen() override {
        steps.push_back("first open");
        co_return;
    }
    QCoro::Task<> maybeLogSecondSessionStart() override {
        steps.push_back("second session");
        co_return;
    }
    void setPreferredOrientations(const std::vector<ScreenOrientation>& o) override {
        steps.push_back("orientations");
        if (orientationThrows)
            throw std::runtime_error("no rotation here");
        orientations = o;
    }
    QCoro::Task<> initializeAppPlatform() override {
        steps.push_back("platform start");
        co_await QCoro::sleepFor(5ms);
        if (platformThrows)
            throw std::runtime_error("runtime exploded");
        steps.push_back("platform done");
    }
    QCoro::Task<> initializeCosmetics() override {
        steps.push_back("theme start");
        co_await QCoro::sleepFor(5ms);
        if (cosmetics)
            co_await cosmetics->initialize();
        steps.push_back("theme done");
    }
    void registerLifecycleObserver() override { steps.push_back("observer"); }
    void startRootView() override { steps.push_back("root view"); }
};

TEST(Startup, RunsTheNineStepsInOrderEachFinishedBeforeTheNext) {
    RecordingEnvironment env;
    auto task = runAppStartup(env);
    // waitFor runs the event loop until the task ends, which lets each 5 ms sleep elapse.
    QCoro::waitFor(task);
    const std::vector<QString> expected = {
        "bindings",        "log [Firebase] Skipping Firebase on local desktop build.",
        "analytics start", "analytics done",
        "first open",      "second session",
        "orientations",    "platform start",
        "platform done",   "theme start",
        "theme done",      "observer",
        "root view",
    };
    EXPECT_EQ(env.steps, expected);
    EXPECT_EQ(env.orientations,
              (std::vector{ScreenOrientation::portraitUp, ScreenOrientation::portraitDown,
                           ScreenOrientation::landscapeLeft, ScreenOrientation::landscapeRight}));
}

TEST(Startup, AnErrorOutOfTheAccountStartIsLoggedAndStartupGoesOn) {
    RecordingEnvironment env;
    env.platformThrows = true;
    auto task = runAppStartup(env);
    QCoro::waitFor(task);
    // The failure's log line must come right after "platform start": nothing else runs between the
    // throw and its logging.
    const auto at = std::find(env.steps.begin(), env.steps.end(), "platform start");
    ASSERT_NE(at, env.steps.end());
    EXPECT_EQ(*(at + 1), "log [AppPlatform] Native session unavailable.");
    // Startup carries on past the failed step to its last one.
    EXPECT_EQ(env.steps.back(), "root view");
}

TEST(Startup, APreferencesFailureFallsBackToClassicAndTheRootViewStillStarts) {
    MemoryPreferencesStore store;
    store.setString(CosmeticService::kSelectedThemeKey, "volt");
    // With reads failing, the stored "volt" is never seen and the service keeps "classic".
    store.setFailReads(true);
    CosmeticService cosmetics(&store);
    RecordingEnvironment env;
    env.cosmetics = &cosmetics;
    // Two failures in one run: both must be logged, and neither may stop the root view.
    env.orientationThrows = true;
    auto task = runAppStartup(env);
    QCoro::waitFor(task);
    EXPECT_EQ(cosmetics.activeTheme().id, "classic");
    EXPECT_EQ(env.steps.back(), "root view");
    const auto logged = [&](const QString& prefix) {
        return std::any_of(env.steps.begin(), env.steps.end(),
                           [&](const QString& s) { return s.startsWith(prefix); });
    };
    EXPECT_TRUE(logged("log [Startup] Theme load failed, using classic: "));
    EXPECT_TRUE(logged("log [Startup] Orientation request failed: no rotation here"));
    // The theme step never pushes "theme done" when the service's initialize throws, so the count
    // is 0.
    EXPECT_FALSE(std::count(env.steps.begin(), env.steps.end(), "theme done"));
}

// --- the account runtime seam ---

class FakeRuntime : public AppPlatformRuntime {
public:
    int starts = 0;
    int clears = 0;
    bool fail = false;
    // The value initialize returns; true makes later calls finish at once (see the first
    // AppPlatformTest).
    bool session = true;
    bool account = false;

    QCoro::Task<bool> initialize() override {
        ++starts;
        co_await QCoro::sleepFor(5ms);
        if (fail)
            throw std::runtime_error("server unreachable");
        co_return session;
    }
    bool hasStoredAccount() const override { return account; }
    void clearBoundSession() override { ++clears; }
};

class AppPlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset on both sides so a start cached by one test is not seen by the next.
        resetAppPlatformStartForTesting();
        AppPlatformRuntime::setInstance(&runtime);
    }
    void TearDown() override {
        AppPlatformRuntime::setInstance(nullptr);
        resetAppPlatformStartForTesting();
    }
    FakeRuntime runtime;
};

TEST_F(AppPlatformTest, ConcurrentCallersShareOneStartAndASessionMakesLaterCallsImmediate) {
    // Both calls are made before either finishes, so the second shares the first's pending start
    // and starts stays 1.
    auto first = initializeAppPlatform();
    auto second = initializeAppPlatform();
    QCoro::waitFor(first);
    QCoro::waitFor(second);
    EXPECT_EQ(runtime.starts, 1);
    auto later = initializeAppPlatform();
    // Ready without running the event loop: after a start that found a session, the call completes
    // immediately.
    EXPECT_TRUE(later.isReady());
    EXPECT_EQ(runtime.starts, 1);
}

TEST_F(AppPlatformTest, AFailedStartLogsClearsTheSessionCompletesNormallyAndIsRetried) {
    runtime.fail = true;
    ScopedDebugLogCapture log;
    auto task = initializeAppPlatform();
    // The runtime's exception is caught inside the task; waitFor would otherwise never return.
    EXPECT_NO_THROW(QCoro::waitFor(task));
    EXPECT_TRUE(log.contains("[AppPlatform] Native session unavailable."));
    EXPECT_EQ(runtime.clears, 1);

    runtime.fail = false;
    auto retry = initializeAppPlatform();
    QCoro::waitFor(retry);
    // A failed start is not kept: the next call starts the runtime again, so starts goes from 1 to
    // 2.
    EXPECT_EQ(runtime.starts, 2);
}

TEST_F(AppPlatformTest, StoredAccountFollowsTheRuntimeAndTheDefaultHasNone) {
    runtime.account = true;
    EXPECT_TRUE(hasAppPlatformStoredAccount());
    // With no instance there is no stored account, and initialize still completes without
    // throwing.
    AppPlatformRuntime::setInstance(nullptr);
    EXPECT_FALSE(hasAppPlatformStoredAccount());
    auto task = initializeAppPlatform();
    EXPECT_NO_THROW(QCoro::waitFor(task));
}

// --- the lifecycle observer ---

class RecordingAnalytics : public AnalyticsHooks {
public:
    std::vector<qint64> resumes;
    int secondSessionChecks = 0;
    QCoro::Task<> logSessionResume(qint64 seconds) override {
        resumes.push_back(seconds);
        co_return;
    }
    QCoro::Task<> maybeLogSecondSessionStart() override {
        ++secondSessionChecks;
        co_return;
    }
};

class RecordingAds : public AdHooks {
public:
    int disposals = 0;
    void dispose() override { ++disposals; }
};

TEST(AppLifecycleObserver, FollowsTheStateTable) {
    using S = AppLifecycleState;
    struct Row {
        const char* name;
        std::vector<std::pair<S, qint64>> events;  // state, then ms to advance afterwards
        std::vector<qint64> resumes;
        int secondSessionChecks;
        int disposals;
    };
    // Away time is whole seconds from the first departure: inactive at 0 ms, paused at 2000,
    // resumed at 5000 gives 5, not 3; 5900 ms gives 5 and 999 ms gives 0, which logs nothing.
    // Every resume checks the second session once, and a second resume with no departure in
    // between logs no time.
    const std::vector<Row> rows = {
        {"back within the same second", {{S::paused, 999}, {S::resumed, 0}}, {}, 1, 0},
        {"away for 5.9 s counts 5", {{S::hidden, 5900}, {S::resumed, 0}}, {5}, 1, 0},
        {"first departure counts",
         {{S::inactive, 2000}, {S::paused, 3000}, {S::resumed, 0}},
         {5},
         1,
         0},
        {"resume without departure", {{S::resumed, 0}}, {}, 1, 0},
        {"cleared after a resume",
         {{S::paused, 3000}, {S::resumed, 4000}, {S::resumed, 0}},
         {3},
         2,
         0},
        {"detached releases the ad", {{S::paused, 0}, {S::detached, 0}}, {}, 0, 1},
    };
    for (const Row& row : rows) {
        RecordingAnalytics analytics;
        RecordingAds ads;
        // A fresh observer and clock for each row, so no departure time carries over between rows.
        VirtualClock clock;
        AppLifecycleObserver observer(&analytics, &ads, &clock);
        for (const auto& [state, wait] : row.events) {
            observer.didChangeAppLifecycleState(state);
            // The clock moves after the event, so each wait is time spent in the state just
            // entered.
            clock.advance(wait);
        }
        EXPECT_EQ(analytics.resumes, row.resumes) << row.name;
        EXPECT_EQ(analytics.secondSessionChecks, row.secondSessionChecks) << row.name;
        EXPECT_EQ(ads.disposals, row.disposals) << row.name;
    }
}

}  // namespace
}  // namespace vaylo
