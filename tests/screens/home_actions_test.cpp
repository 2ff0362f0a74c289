/*
 * Tests the home hub's actions. It checks that the hub's account check asks the platform runtime,
 * and that History, Themes, About and Share each reach their page, sheet or card both from the
 * wide bar and from the More menu of a narrow window. It also checks that the wheel's option
 * workshop waits on the scheduler the services were built with. A fixture builds a VayloApp over
 * the test services, and helpers find a visible bar button by accessible name, a menu action by
 * its data string, or the content of the top route. A last test checks which startup analytics
 * hooks reach the sink.
 */
#include "app/live_home_actions.h"
#include "app/platform/app_platform.h"
#include "app/screens/history/history_screen.h"
#include "app/screens/wheel/wheel_screen.h"
#include "app/services/analytics_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/services/share_card_service.h"
#include "app/vaylo_app.h"
#include "app/widgets/about_sheet.h"
#include "app/widgets/legal_links.h"
#include "app/widgets/share_result_button.h"
#include "app/widgets/themes_sheet.h"
#include "tests/support/settle.h"
#include "tests/support/test_app_services.h"
#include "tests/support/wait.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/memory_preferences_store.h"
#include "toolkit/ui/bottom_sheet.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/reduced_motion.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vaylo {
namespace {

class HomeActionsTest : public ::testing::Test, public test::TestAppServices {
protected:
    // Reduced motion is forced on for the whole test, and the destructor sets it back to no
    // override so the next test starts clean.
    HomeActionsTest() { setReducedMotionOverride(true); }
    ~HomeActionsTest() override {
        // The app goes first, then pending events are processed, and only then is the motion
        // override cleared.
        app.reset();
        QApplication::processEvents();
        setReducedMotionOverride(std::nullopt);
    }

    // Actions here run over system-time services on the system scheduler. The size is set before
    // show so the first layout already uses it.
    void start(QSize size) {
        app = std::make_unique<VayloApp>(cosmetics, Scheduler::system(),
                                         makeHomeActions(onSystemTime()));
        app->resize(size);
        app->show();
        QApplication::processEvents();
    }

    // Hidden buttons are skipped because a narrow window folds the bar into the More menu. Null
    // therefore means the name is not shown at the current width.
    QAbstractButton* barButton(const QString& name) const {
        for (auto* b : app->home()->findChildren<QAbstractButton*>()) {
            if (b->accessibleName() == name && b->isVisible())
                return b;
        }
        return nullptr;
    }

    // Matches an action's data string rather than its text, across every menu under the hub.
    // Returns null when no menu holds it.
    QAction* menuEntry(const QString& value) const {
        for (QMenu* menu : app->home()->findChildren<QMenu*>()) {
            for (QAction* action : menu->actions()) {
                if (action->data().toString() == value)
                    return action;
            }
        }
        return nullptr;
    }

    // The route may be the page itself or a wrapper, such as a bottom sheet route, that holds it.
    // A direct cast is tried before a child search.
    template <typename T>
    T* topRouteContent() const {
        QWidget* top = app->navigator()->currentRoute();
        if (!top)
            return nullptr;
        if (auto* direct = qobject_cast<T*>(top))
            return direct;
        return top->findChild<T*>();
    }

    bool waitForDepth(int depth) const {
        // Depth 1 is the hub alone and 2 is one pushed page or sheet. Waits up to test::kHangMs.
        return QTest::qWaitFor([&] { return app->navigator()->depth() == depth; }, test::kHangMs);
    }

    std::unique_ptr<VayloApp> app;
};

TEST_F(HomeActionsTest, TheHubAsksTheRunsAccountRuntimeWhetherAnAccountIsStored) {
    // A runtime double whose answer can be flipped. The scope guard clears the installed instance
    // even when an assertion returns early.
    struct StoredAccount : AppPlatformRuntime {
        bool account = false;
        QCoro::Task<bool> initialize() override { co_return true; }
        bool hasStoredAccount() const override { return account; }
        void clearBoundSession() override {}
    } runtime;
    AppPlatformRuntime::setInstance(&runtime);
    const auto restore = qScopeGuard([] { AppPlatformRuntime::setInstance(nullptr); });
    const HomeActions actions = makeHomeActions(services);
    ASSERT_TRUE(actions.hasStoredAccount);
    // False then true after the flip shows the action asks the runtime on each call instead of
    // keeping its first answer.
    EXPECT_FALSE(actions.hasStoredAccount());
    runtime.account = true;
    EXPECT_TRUE(actions.hasStoredAccount());
}

TEST_F(HomeActionsTest, HistoryOpensAsAPageFromTheBarAndTheMenu) {
    start({900, 700});
    QAbstractButton* historyButton = barButton("History");
    ASSERT_TRUE(historyButton);
    historyButton->click();
    ASSERT_TRUE(waitForDepth(2));
    ASSERT_TRUE(qobject_cast<HistoryScreen*>(app->navigator()->currentRoute()));
    app->navigator()->pop();
    ASSERT_TRUE(waitForDepth(1));

    app->resize(419, 700);  // narrow: the entries move into the More menu
    QApplication::processEvents();
    QAction* entry = menuEntry("history");
    ASSERT_TRUE(entry);
    entry->trigger();
    ASSERT_TRUE(waitForDepth(2));
    EXPECT_TRUE(qobject_cast<HistoryScreen*>(app->navigator()->currentRoute()));
}

TEST_F(HomeActionsTest, ThemesOpensOneSheetWhoseChoiceRepaintsTheHub) {
    start({900, 700});
    QAbstractButton* themes = barButton("Themes");
    ASSERT_TRUE(themes);
    themes->click();
    // The second click must not push a second sheet, so depth is checked again once layout has
    // settled.
    themes->click();  // a double tap opens one sheet
    ASSERT_TRUE(waitForDepth(2));
    ASSERT_TRUE(test::waitForLayout(*app));
    EXPECT_EQ(app->navigator()->depth(), 2);
    auto* sheet = topRouteContent<CosmeticSheet>();
    ASSERT_TRUE(sheet);
    auto* route = qobject_cast<BottomSheetRoute*>(app->navigator()->currentRoute());
    ASSERT_TRUE(route);
    // The themes sheet can be left neither by tapping outside nor by dragging, only through its
    // own actions.
    EXPECT_FALSE(route->options().isDismissible);
    EXPECT_FALSE(route->options().enableDrag);

    // The chosen theme must equal the theme built from the same cosmetic, and the snack bar names
    // the choice.
    sheet->actionButton("neon")->click();
    const AppTheme neon = AppTheme::fromCosmetic(CosmeticService::themeById("neon"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->shownTheme() == neon; }, test::kHangMs));
    EXPECT_EQ(app->navigator()->snackBars()->currentMessage(), "Neon Arcade selected.");
}

TEST_F(HomeActionsTest, AboutOpensTheSheetWithTheLegalLinks) {
    start({900, 700});
    QAbstractButton* about = barButton("About and legal");
    ASSERT_TRUE(about);
    about->click();
    ASSERT_TRUE(waitForDepth(2));
    auto* sheet = topRouteContent<AboutSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->findChild<LegalLinks*>());
    QStringList texts;
    for (QLabel* label : sheet->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("VAYLO"));
    EXPECT_TRUE(texts.contains(HomeScreen::kTagline));
    app->navigator()->pop();
    ASSERT_TRUE(waitForDepth(1));

    app->resize(400, 700);
    QApplication::processEvents();
    QAction* entry = menuEntry("about");
    ASSERT_TRUE(entry);
    entry->trigger();
    ASSERT_TRUE(waitForDepth(2));
    EXPECT_TRUE(topRouteContent<AboutSheet>());
}

TEST_F(HomeActionsTest, ShareMakesACardFromTheBarAndTheMenu) {
    start({900, 700});
    QAbstractButton* share = barButton("Share Vaylo");
    ASSERT_TRUE(share);
    EXPECT_TRUE(qobject_cast<ShareResultButton*>(share));
    share->click();
    // Each share adds one card to the fixture's sheet: the bar's click makes the first card and
    // the menu's entry the second, both 1080x1350.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.cards.size() == 1; }, test::kHangMs));
    EXPECT_EQ(sheet.cards[0].size(), QSize(1080, 1350));

    app->resize(400, 700);
    QApplication::processEvents();
    QAction* entry = menuEntry("share");
    ASSERT_TRUE(entry);
    entry->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.cards.size() == 2; }, test::kHangMs));
    EXPECT_EQ(sheet.cards[1].size(), QSize(1080, 1350));
}

// The hub hands the wheel's option workshop the services' scheduler: on the virtual clock the
// workshop waits for virtual time behind the backdrop, however much real time passes. The real
// wait is longer than the backdrop's, so a workshop on the system's timers has opened by then
// (checking at the backdrop's virtual edge alone can miss it: the wheel's first frames take
// about as long in real time).
TEST_F(HomeActionsTest, TheWheelsOptionWorkshopWaitsOnTheServicesScheduler) {
    const HomeActions actions = makeHomeActions(services);
    // Unlike start(), the app and its actions use the virtual `clock`, so the workshop's wait is a
    // timer the test moves on by hand.
    app = std::make_unique<VayloApp>(cosmetics, clock, actions);
    app->resize(900, 700);
    app->show();
    auto* wheel = qobject_cast<WheelScreen*>(actions.makeToolScreen(HomeTool::wheel));
    ASSERT_NE(wheel, nullptr);
    fireAndForget(app->navigator()->push(wheel), "HomeActionsTest");
    ASSERT_TRUE(waitForDepth(2));

    // Counting pending timers before the call means exactly one more afterwards shows the wait was
    // registered on the virtual clock.
    const std::size_t timers = clock.pendingTimers();
    fireAndForget(wheel->openOptionWorkshop(), "HomeActionsTest");
    // The backdrop's wait starts with the call: on the system's timers it adds none here.
    EXPECT_EQ(clock.pendingTimers(), timers + 1) << "the workshop waits on real time";
    ASSERT_TRUE(test::waitForLayout(*app));
    EXPECT_EQ(app->navigator()->depth(), 2) << "the workshop opened on real time";
    // 1000 ms of virtual time ends the wait, and the workshop is pushed to depth 3.
    clock.advance(1000);
    EXPECT_TRUE(waitForDepth(3)) << "the workshop did not open on the services' time";
    app->navigator()->pop();
    // After the pop, time is advanced again and events processed so no virtual timer is left
    // pending at teardown.
    clock.advance(1000);
    QApplication::processEvents();
}

}  // namespace
}  // namespace vaylo

namespace vaylo {
namespace {

// Keeps every logged event in order so a test can compare the whole sequence.
class EventList : public AnalyticsSink {
public:
    void logEvent(const AnalyticsEvent& event) override { events.push_back(event); }
    std::vector<AnalyticsEvent> events;
};

TEST(AppServiceHooks, StartupAnalyticsStepsReachTheService) {
    EventList sink;
    AnalyticsService service(&sink);
    AnalyticsServiceHooks hooks(service);
    QCoro::waitFor(hooks.initialize());
    QCoro::waitFor(hooks.logAppFirstOpenOur());  // disabled: composes nothing
    QCoro::waitFor(hooks.maybeLogSecondSessionStart());
    QCoro::waitFor(hooks.logSessionResume(5));
    // Of the four hooks, only the session resume composes an event, and it carries the 5 seconds
    // passed in.
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0],
              (AnalyticsEvent{"session_resume", {{"seconds_in_background", qint64(5)}}}));
}

}  // namespace
}  // namespace vaylo
