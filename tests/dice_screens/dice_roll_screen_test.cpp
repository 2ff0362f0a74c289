/*
 * Drives the dice roll screen through a navigator with a FakeDiceStage in place of the 3D stage,
 * so each test reports readiness, impacts, results and failures by hand and reads back what the
 * screen asked of the stage: settings seen, rolls and pickups. The fixture owns a navigator window
 * and the service doubles; open sizes the window, pushes a screen and keeps its fake stage, and
 * the destructor pops every route. Tests check labels, focus, analytics events, stored history
 * entries and layout geometry. Two tests use the real controller and stage instead: one shows that
 * the drawn ticket is what gets shown, the other that its timers follow the screen's scheduler.
 */
#include "app/screens/dice/dice_roll_screen.h"
#include "app/services/analytics_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/widgets/confetti_emitter.h"
#include "app/widgets/impact_burst.h"
#include "app/widgets/juice_button.h"
#include "app/widgets/juice_confetti.h"
#include "app/widgets/juicy_result_text.h"
#include "app/widgets/matrix_vortex.h"
#include "app/widgets/share_fab.h"
#include "app/widgets/themes_sheet.h"
#include "tests/dice_screens/fake_dice_stage.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/manual_frames.h"
#include "tests/support/settle.h"
#include "tests/support/test_app_services.h"
#include "tests/support/wait.h"
#include "toolkit/ui/reduced_motion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>

#include <gtest/gtest.h>

namespace vaylo {
namespace {

using test::FakeDiceStage;
using namespace std::chrono_literals;

// The fixture inherits the service doubles, so history, cosmetics, sink, clock and services are
// members every test reads directly. Base classes are destroyed after members, so nav and its
// screens are torn down while those services still exist.
class DiceRollScreenTest : public ::testing::Test, public test::TestAppServices {
protected:
    // Every test must end with popAll succeeding, including tests that already popped their
    // screen.
    ~DiceRollScreenTest() override { EXPECT_TRUE(nav.popAll()); }

    // The window and navigator get the same rectangle before the push, so the screen's first
    // layout already uses the test size. makeStage makes the screen build a FakeDiceStage, which
    // is what makes the static_cast below valid. stage is overwritten on each call, so in the
    // looped layout tests it names the latest screen's fake.
    DiceRollScreen* open(DiceRollRequest request, QSize size = {800, 700}) {
        nav.window->resize(size);
        nav.navigator->setGeometry(QRect(QPoint(), size));
        auto* screen =
            new DiceRollScreen(onSystemTime(), request, {.makeStage = &FakeDiceStage::make});
        (void)nav.navigator->push(screen);
        EXPECT_TRUE(nav.waitForDepth(2));
        stage = static_cast<FakeDiceStage*>(screen->stage());
        return screen;
    }

    // Returns the first child with that object name that is visible relative to in, skipping
    // hidden children that share the name. It returns null when none is visible, which tests use
    // to assert that a control is gone.
    template <typename T = QWidget>
    T* find(QWidget* in, const QString& name) {
        for (T* w : in->findChildren<T*>(name))
            if (w->isVisibleTo(in))
                return w;
        return nullptr;
    }

    JuiceButton* mainButton(DiceRollScreen* s) { return find<JuiceButton>(s, "dice_roll_button"); }
    // Assumes a visible label named "dice_eyebrow" exists; the result is dereferenced unchecked.
    QString eyebrow(DiceRollScreen* s) { return find<QLabel>(s, "dice_eyebrow")->text(); }

    // Presses the main button and waits for the stage to be asked.
    void pressRoll(DiceRollScreen* s) {
        // Counting before the click makes the wait independent of earlier throws: after two
        // throws, before is 2 and the wait ends at 3.
        const std::size_t before = stage->rolls.size();
        mainButton(s)->click();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return stage->rolls.size() == before + 1; }, test::kHangMs));
    }

    // Reads the history service through a coroutine and spins the event loop until the read lands.
    // On timeout it records a failure and returns an empty list.
    std::vector<HistoryService::Entry> entries() {
        std::vector<HistoryService::Entry> out;
        bool done = false;
        auto read = [&]() -> QCoro::Task<> {
            out = co_await history.getEntries();
            done = true;
        };
        auto task = read();
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, test::kHangMs));
        return out;
    }

    test::NavigatorWindow nav;
    FakeDiceStage* stage = nullptr;
};

// A custom-mode request on the "table" environment. The environment is held by pointer, so what
// diceEnvironmentById returns must outlive the request.
DiceRollRequest customRequest(DiceSpec spec) {
    DiceRollRequest request;
    request.mode = DiceGameMode::custom;
    request.spec = std::move(spec);
    request.environment = &diceEnvironmentById("table");
    return request;
}

// Game requests come from the setup screen's own factory, so each game's dice and room are what
// that screen chooses. Craps gives 2d6 on "table" and Cee-lo 3d6 on "street_cash", as the tests
// below check.
DiceRollRequest gameRequest(DiceGameMode mode) {
    return DiceSetupScreen::gameRequest(mode);
}

TEST_F(DiceRollScreenTest, CustomThrowRecordsOneResult) {
    DiceRollScreen* screen = open(customRequest(DiceSpec::twoD6()));
    // The look key reads room:theme:finish, here "table:classic:classicWhite". The settings also
    // carry the requested set, the camera distance scale and per-kind die colours.
    const Dice3dStageSettings& first = stage->settingsSeen.front();
    EXPECT_EQ(first.lookKey, "table:classic:classicWhite");
    EXPECT_EQ(first.spec, DiceSpec::twoD6());
    EXPECT_DOUBLE_EQ(first.cameraDistanceScale, 0.86);
    EXPECT_EQ(first.dieColors.at(DieKind::d20), kClassicWhiteDieColor);

    // Before the stage is ready the button does nothing and the loading bar shows.
    EXPECT_FALSE(mainButton(screen)->isEnabled());
    EXPECT_TRUE(find<QProgressBar>(screen, "dice_loading"));
    stage->setReady(true);
    EXPECT_FALSE(find<QProgressBar>(screen, "dice_loading"));
    EXPECT_EQ(mainButton(screen)->label(), "ROLL 2d6");
    EXPECT_EQ(eyebrow(screen), "READY TO THROW");

    // A button press throws with DiceTossInput's tap throw gesture.
    pressRoll(screen);
    EXPECT_EQ(stage->rolls[0].spec, DiceSpec::twoD6());
    EXPECT_EQ(stage->rolls[0].gesture, DiceTossInput::tapThrowGesture());
    EXPECT_EQ(mainButton(screen)->label(), "IN FLIGHT");
    EXPECT_FALSE(mainButton(screen)->isEnabled());
    // The rooms button is disabled while the dice fly too, so the room cannot change mid-throw.
    EXPECT_FALSE(find<QToolButton>(screen, "dice_rooms_button")->isEnabled());
    EXPECT_EQ(eyebrow(screen), "ROLLING");
    auto* share = screen->findChild<ShareFab*>("dice_share");
    EXPECT_FALSE(share->isShown());

    stage->impact(3, 1);
    // Faces arrive in die order. The detail line joins them with " + " and adds the total, so 3
    // and 5 give "3 + 5 = 8"; the share request carries the total alone as its result.
    stage->reveal({3, 5});
    EXPECT_EQ(eyebrow(screen), "YOU ROLLED");
    EXPECT_EQ(find<QLabel>(screen, "dice_detail")->text(), "3 + 5 = 8");
    EXPECT_EQ(mainButton(screen)->label(), "ROLL 2d6");
    EXPECT_TRUE(share->isShown());
    EXPECT_EQ(share->request().title, "Custom Dice");
    EXPECT_EQ(share->request().result, "8");
    EXPECT_EQ(share->request().detail, QString::fromUtf8("2d6 \u00B7 3 + 5"));
    EXPECT_EQ(share->request().label, cosmetics.activeTheme().name);

    // History stores one entry per completed throw, with the set appended: "3 + 5 = 8 (2d6)".
    const auto stored = entries();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["type"], "dice");
    EXPECT_EQ(stored[0]["result"], "3 + 5 = 8 (2d6)");
    // One throw opens and completes exactly one decision. The completed event's first value is the
    // type "dice" and its second is 2 here, alongside the option_count of 1 a single d20 reports
    // in the abandon test.
    ASSERT_EQ(sink.named("decision_started").size(), 1u);
    ASSERT_EQ(sink.named("decision_completed").size(), 1u);
    EXPECT_EQ(sink.named("decision_completed")[0].params[0].second,
              AnalyticsEvent::Value(QString("dice")));
    EXPECT_EQ(sink.named("decision_completed")[0].params[1].second,
              AnalyticsEvent::Value(qint64(2)));

    // Closing between throws abandons nothing.
    nav.navigator->pop();
    ASSERT_TRUE(nav.waitForDepth(1));
    EXPECT_TRUE(sink.named("decision_abandoned").empty());
}

TEST_F(DiceRollScreenTest, EnterRollsOnArrivalOverAFocusedPage) {
    // As from the setup page: a button below has the focus when the roll page is pushed.
    auto* below = new QPushButton(QStringLiteral("THROW"), nav.root);
    below->show();
    nav.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(nav.window.get(), test::kHangMs));
    below->setFocus(Qt::MouseFocusReason);
    DiceRollScreen* screen = open(customRequest(DiceSpec::twoD6()));
    // The roll button is disabled until the stage is ready, and a disabled widget cannot take
    // focus, so focus is checked only after setReady.
    stage->setReady(true);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused, mainButton(screen));
    QTest::keyClick(focused, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stage->rolls.size() == 1; }, test::kHangMs));
}

TEST_F(DiceRollScreenTest, KeyboardRollKeepsTheFocusOnRoll) {
    DiceRollScreen* screen = open(customRequest(DiceSpec::twoD6()));
    stage->setReady(true);
    nav.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(nav.window.get(), test::kHangMs));
    auto* share = screen->findChild<ShareFab*>("dice_share");
    // A hidden share button has no focus policy, so Tab cannot land on a control that is not
    // shown.
    EXPECT_EQ(share->focusPolicy(), Qt::NoFocus) << "hidden before the first result";

    JuiceButton* roll = mainButton(screen);
    roll->setFocus(Qt::TabFocusReason);
    QTest::keyClick(roll, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->rolls.size() == 1; }, test::kHangMs));
    // In flight the button is disabled; the focus waits off the Tab chain, never on Share or
    // "Reset 3D view", so a second Space does nothing.
    QWidget* waiting = QApplication::focusWidget();
    ASSERT_NE(waiting, nullptr);
    EXPECT_NE(waiting, share);
    EXPECT_NE(waiting, screen->findChild<QToolButton*>("dice_reset_view"));
    // Space on wherever the focus waits must not throw a second time: the roll count stays 1.
    QTest::keyClick(waiting, Qt::Key_Space);
    EXPECT_EQ(stage->rolls.size(), 1u);

    stage->reveal({3, 5});
    EXPECT_TRUE(share->isShown());
    EXPECT_TRUE(roll->hasFocus()) << "the next Space rolls again instead of sharing";
    QTest::keyClick(roll, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->rolls.size() == 2; }, test::kHangMs));

    // Focus on the shown Share: the next throw hides it and the focus goes back to the roll.
    stage->reveal({1, 2});
    share->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(share->hasFocus());
    // requestRoll stands in for a released grab, and its task is kept in toss. The throw reaches
    // the fake synchronously, so the count is checked without waiting.
    auto toss = screen->requestRoll(DiceTossInput::tapThrowGesture());  // a grab released
    ASSERT_EQ(stage->rolls.size(), 3u);
    EXPECT_FALSE(share->hasFocus());
    stage->reveal({4, 4});
    // After the result, focus returns to the roll button even though Share had it before the
    // throw.
    EXPECT_TRUE(roll->hasFocus());
}

TEST_F(DiceRollScreenTest, CrapsGameOnTheStatusCard) {
    DiceRollScreen* screen = open(gameRequest(DiceGameMode::craps));
    EXPECT_EQ(screen->session().environment().id, "table");
    auto* card = screen->findChild<QWidget*>("dice_game_status");
    auto title = [&] { return find<QLabel>(card, "dice_game_status_title")->text(); };
    // Craps opens on the come-out roll with no set changer shown. Until a game is under way the
    // button reads "START Craps".
    EXPECT_EQ(title(), "Come-out roll");
    EXPECT_FALSE(find(screen, "dice_change_set"));
    stage->setReady(true);
    EXPECT_EQ(mainButton(screen)->label(), "START Craps");

    pressRoll(screen);
    EXPECT_EQ(stage->rolls[0].spec, DiceSpec::twoD6());
    // 3 and 3 set the point at 6 and, being equal, also raise "MATCHING DICE!". The button then
    // throws 2d6 as a plain roll.
    stage->reveal({3, 3});
    EXPECT_EQ(title(), "Point is 6");
    EXPECT_EQ(eyebrow(screen), "MATCHING DICE!");
    EXPECT_EQ(mainButton(screen)->label(), "ROLL 2d6");
    pressRoll(screen);
    stage->reveal({5, 2});
    // 5 + 2 makes seven before the point, which ends the game, so the button goes back to starting
    // a new one.
    EXPECT_EQ(title(), QString::fromUtf8("7 \u2014 seven out"));
    EXPECT_EQ(find<QLabel>(card, "dice_game_status_detail")->text(),
              "Seven arrived before the 6 point.");
    EXPECT_EQ(mainButton(screen)->label(), "START Craps");
    // History lists newest first: the seven-out is stored[0] and the come-out stored[1]. Each
    // throw of the game is its own "dice_craps" entry.
    const auto stored = entries();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]["type"], "dice_craps");
    EXPECT_EQ(stored[0]["result"], "5 + 2 = 7 (2d6)");
    EXPECT_EQ(stored[1]["result"], "3 + 3 = 6 (2d6)");
}

TEST_F(DiceRollScreenTest, CeeLoHandIsSharedSortedAndRecordedInDieOrder) {
    DiceRollScreen* screen = open(gameRequest(DiceGameMode::ceeLo));
    EXPECT_EQ(screen->session().environment().id, "street_cash");
    EXPECT_TRUE(find(screen, "dice_rules"));
    stage->setReady(true);
    pressRoll(screen);
    EXPECT_EQ(stage->rolls[0].spec, DiceSpec::multi(DieKind::d6, 3));
    stage->reveal({6, 6, 2});
    auto* share = screen->findChild<ShareFab*>("dice_share");
    EXPECT_EQ(share->request().title, "Cee-lo");
    // The shared result sorts the faces ascending (2 · 6 · 6), while history keeps the reveal
    // order "6-6-2". With a pair of sixes, the odd die 2 is the point.
    EXPECT_EQ(share->request().result, QString::fromUtf8("POINT 2 (2 \u00B7 6 \u00B7 6)"));
    EXPECT_EQ(share->request().detail, "The unmatched die sets your point at 2.");
    EXPECT_EQ(eyebrow(screen), "POINT ESTABLISHED");
    const auto stored = entries();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["type"], "dice_cee_lo");
    EXPECT_EQ(stored[0]["result"], "POINT 2 (6-6-2)");
}

TEST_F(DiceRollScreenTest, RefusedOrFailedThrowLeavesTheScreenReadyAndRecordsNothing) {
    DiceRollScreen* screen = open(gameRequest(DiceGameMode::craps));
    stage->setReady(true);
    // Refused at the call (the scene went back to loading behind the screen's back).
    stage->refuseAtCall = true;
    // With refuseAtCall the fake declines the request itself, so the screen must return to its
    // ready label without any result. The game started for that press stays active.
    mainButton(screen)->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return mainButton(screen)->label() == "ROLL 2d6"; }, test::kHangMs));
    EXPECT_FALSE(screen->session().rolling());
    EXPECT_TRUE(screen->session().gameActive());  // the game begun for it stays, on its come-out
    EXPECT_EQ(
        find<QLabel>(screen->findChild<QWidget*>("dice_game_status"), "dice_game_status_title")
            ->text(),
        "Come-out roll");
    // Failed through the result.
    stage->refuseAtCall = false;
    pressRoll(screen);
    // fail reports an error through the result path instead. The screen stops rolling, re-enables
    // the button, stores nothing and completes no decision. Both presses still count as started
    // decisions, hence 2.
    stage->fail("worker gone");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->session().rolling(); }, test::kHangMs));
    EXPECT_TRUE(mainButton(screen)->isEnabled());
    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(sink.named("decision_completed").empty());
    EXPECT_EQ(sink.named("decision_started").size(), 2u);
}

TEST_F(DiceRollScreenTest, ClosingMidThrowAbandonsTheDecisionOnce) {
    DiceRollScreen* screen = open(customRequest(DiceSpec::d20()));
    stage->setReady(true);
    pressRoll(screen);
    // The QPointer turns null only once the screen is deleted, which shows it was released and not
    // only hidden.
    const QPointer<DiceRollScreen> gone = screen;
    nav.navigator->pop();
    // Gone, its leaving logged, and the window settled after it (a second log would be in).
    ASSERT_TRUE(test::waitUntil(
        [&] { return gone.isNull() && !sink.named("decision_abandoned").empty(); }));
    // Waiting for a settled layout after the first abandon event gives a duplicate event time to
    // arrive before counting.
    ASSERT_TRUE(test::waitForLayout(*nav.window));
    const auto abandoned = sink.named("decision_abandoned");
    ASSERT_EQ(abandoned.size(), 1u);
    // The event names the decision type, the option count (1 for a single d20) and the stage the
    // decision was at, "rolling".
    EXPECT_EQ(abandoned[0].params, (std::vector<std::pair<QString, AnalyticsEvent::Value>>{
                                       {"decision_type", QString("dice")},
                                       {"option_count", qint64(1)},
                                       {"at_stage", QString("rolling")}}));
    EXPECT_TRUE(FakeDiceStage::live.empty());
    EXPECT_TRUE(entries().empty());
}

// Whatever threw last, a flick or a tap on the table or a key, the keyboard's next Enter or Space
// throws again as soon as the dice rest, and the focus the ring would show is on the roll button.
TEST_F(DiceRollScreenTest, AfterAFlickOrATapOnTheTableTheKeysThrowAgain) {
    DiceRollScreen* screen = open(customRequest(DiceSpec::twoD6()));
    stage->setReady(true);
    nav.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(nav.window.get(), test::kHangMs));
    JuiceButton* roll = mainButton(screen);
    QWidget* scene = screen->findChild<QWidget*>("dice_scene");
    ASSERT_TRUE(scene);
    const QPoint centre = scene->rect().center();
    const auto flick = [&] {
        QTest::mousePress(stage, Qt::LeftButton, {}, centre);
        for (int i = 1; i <= 6; ++i) {
            const QPointF at(centre.x() + 4 * i, centre.y() - 30 * i);
            // The move is built by hand so its timestamp can be set: 5016, 5032 and so on, 16 ms
            // apart at 30 px upward per step, a drag at a frame-like rate.
            QMouseEvent move(QEvent::MouseMove, at, stage->mapToGlobal(at), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            move.setTimestamp(5000 + i * 16);
            QApplication::sendEvent(stage, &move);
        }
        QTest::mouseRelease(stage, Qt::LeftButton, {}, QPoint(centre.x() + 24, centre.y() - 180));
    };
    const auto tap = [&] { QTest::mouseClick(stage, Qt::LeftButton, {}, centre); };
    std::size_t expected = 0;
    for (const auto& input : {std::function<void()>(flick), std::function<void()>(tap)}) {
        input();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return stage->rolls.size() == expected + 1; }, test::kHangMs));
        // Whichever input threw, once revealTicket ends the throw the focus must be on the roll
        // button.
        stage->revealTicket();
        QWidget* focused = QApplication::focusWidget();
        EXPECT_EQ(focused, roll) << (focused ? focused->objectName().toStdString() : "none");
        ASSERT_NE(focused, nullptr);
        // Return answers the first round and Space the second, so each key is checked once after a
        // table gesture; each round adds two throws.
        QTest::keyClick(focused, expected == 0 ? Qt::Key_Return : Qt::Key_Space);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return stage->rolls.size() == expected + 2; }, test::kHangMs));
        stage->revealTicket();
        expected += 2;
    }
}

TEST_F(DiceRollScreenTest, GrabAndTossThroughTheArena) {
    DiceRollScreen* screen = open(customRequest(DiceSpec::twoD6()));
    stage->setReady(true);
    QWidget* scene = screen->findChild<QWidget*>("dice_scene");
    ASSERT_TRUE(scene);
    const QPoint centre = scene->rect().center();
    QTest::mousePress(stage, Qt::LeftButton, {}, centre);
    // A left press on the resting table starts a hold at once, before any move.
    EXPECT_TRUE(screen->tossInput().holding());
    for (int i = 1; i <= 6; ++i) {
        QMouseEvent move(QEvent::MouseMove, QPointF(centre.x(), centre.y() - 30 * i),
                         stage->mapToGlobal(QPointF(centre.x(), centre.y() - 30 * i)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        // Timestamps run 1016 to 1096 with no sideways motion. The throw's direction.y must
        // therefore come out at -1 within 1e-9, and the gesture must not be a tap.
        move.setTimestamp(1000 + i * 16);
        QApplication::sendEvent(stage, &move);
    }
    QTest::mouseRelease(stage, Qt::LeftButton, {}, QPoint(centre.x(), centre.y() - 180));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->rolls.size() == 1; }, test::kHangMs));
    // The fake logs "begin" at the press and "release" when the drag throws.
    EXPECT_EQ(stage->pickups.front(), "begin");
    EXPECT_EQ(stage->pickups.back(), "release");
    EXPECT_NE(stage->rolls[0].gesture.kind, GestureKind::tap);
    EXPECT_NEAR(stage->rolls[0].gesture.direction.y, -1.0, 1e-9);
    EXPECT_FALSE(screen->tossInput().holding());

    // A grab while in flight is refused; a right-button drag is the camera's.
    QTest::mousePress(stage, Qt::LeftButton, {}, centre);
    EXPECT_FALSE(screen->tossInput().holding());
    QTest::mouseRelease(stage, Qt::LeftButton, {}, centre);
    // The press during the flight started no hold. revealTicket then ends the throw, so the
    // right-button press is tried on a resting table.
    stage->revealTicket();
    QTest::mousePress(stage, Qt::RightButton, {}, centre);
    EXPECT_FALSE(screen->tossInput().holding());
    QTest::mouseRelease(stage, Qt::RightButton, {}, centre);
}

TEST_F(DiceRollScreenTest, RoomsSheetDropsTheHoldAndChangesTheLook) {
    DiceRollScreen* screen = open(customRequest(DiceSpec::twoD6()));
    stage->setReady(true);
    pressRoll(screen);
    stage->reveal({1, 2});
    // A hold is taken on the table before the rooms sheet opens. Opening the sheet must cancel the
    // hold, not release it, so the last pickup is "cancel" and no throw comes of it.
    QTest::mousePress(stage, Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_TRUE(screen->tossInput().holding());
    auto rooms = screen->showRooms();
    EXPECT_FALSE(screen->tossInput().holding());
    EXPECT_EQ(stage->pickups.back(), "cancel");
    ASSERT_TRUE(nav.waitForDepth(3));
    QWidget* sheet = nav.navigator->currentRoute();
    auto* row = sheet->findChild<QAbstractButton*>("dice_room_row_cyber_rolls");
    ASSERT_TRUE(row);
    // Picking a row changes the session's room asynchronously, hence the wait. The stage then gets
    // the new look key and that room's accent colour.
    row->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->session().environment().id == "cyber_rolls"; },
                                test::kHangMs));
    EXPECT_EQ(stage->settings().lookKey, "cyber_rolls:classic:classicWhite");
    EXPECT_EQ(stage->settings().accentColor, diceEnvironmentById("cyber_rolls").accentColor);
    // The result stays.
    EXPECT_TRUE(screen->session().hasResult());
    EXPECT_EQ(find<QLabel>(screen, "dice_detail")->text(), "1 + 2 = 3");
}

TEST_F(DiceRollScreenTest, ChangeOfSetThroughTheBuilder) {
    DiceRollScreen* screen = open(customRequest(DiceSpec::twoD6()));
    stage->setReady(true);
    pressRoll(screen);
    stage->reveal({2, 2});

    // Same set, other finish: the result stays and the dice recolour.
    auto change = screen->changeDiceSet();
    ASSERT_TRUE(nav.waitForDepth(3));
    QWidget* setup = nav.navigator->currentRoute();
    find<QAbstractButton>(setup, "dice_finish_themed")->click();
    find<JuiceButton>(setup, "dice_setup_action")->click();
    ASSERT_TRUE(nav.waitForDepth(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->session().finish() == DiceFinish::themed; },
                                test::kHangMs));
    EXPECT_TRUE(screen->session().hasResult());
    EXPECT_EQ(stage->settings().lookKey, "table:classic:themed");
    EXPECT_EQ(stage->settings().dieColors.at(DieKind::d8),
              cosmetics.activeTheme().diceColorValue(8));

    // Another set: the result clears and the stage gets the set.
    auto again = screen->changeDiceSet();
    ASSERT_TRUE(nav.waitForDepth(3));
    setup = nav.navigator->currentRoute();
    // Adding a d20 changes the set: the result clears, the stage gets the three dice, and the
    // label lists both kinds.
    find<QAbstractButton>(setup, "dice_add_d20")->click();
    find<JuiceButton>(setup, "dice_setup_action")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->session().hasResult(); }, test::kHangMs));
    EXPECT_EQ(stage->settings().spec, DiceSpec::mixed({DieKind::d6, DieKind::d6, DieKind::d20}));
    EXPECT_EQ(eyebrow(screen), "READY TO THROW");
    EXPECT_EQ(mainButton(screen)->label(), "ROLL 2d6 + 1d20");

    // Back out of the builder: nothing changes.
    auto third = screen->changeDiceSet();
    ASSERT_TRUE(nav.waitForDepth(3));
    nav.navigator->pop();
    ASSERT_TRUE(nav.waitForDepth(2));
    ASSERT_TRUE(test::waitUntil([&] { return third.isReady(); }));
    EXPECT_EQ(screen->session().spec(), DiceSpec::mixed({DieKind::d6, DieKind::d6, DieKind::d20}));
}

TEST_F(DiceRollScreenTest, DeckFormAndSceneCapture) {
    // The side deck depends on more than the width: 800 by 600 uses it, 800 by 760 does not, and
    // neither does 690 by 300.
    EXPECT_TRUE(DiceRollScreen::usesSideDeck({800, 600}));
    EXPECT_FALSE(DiceRollScreen::usesSideDeck({800, 760}));
    EXPECT_FALSE(DiceRollScreen::usesSideDeck({690, 300}));
    DiceRollScreen* screen = open(customRequest(DiceSpec::d6()), {1000, 620});
    EXPECT_TRUE(screen->isSideDeck());
    EXPECT_FALSE(screen->isCompactDeck());
    QWidget* scene = screen->findChild<QWidget*>("dice_scene");
    const QSize size = scene->size();
    QImage picture;
    bool done = false;
    auto capture = [&]() -> QCoro::Task<> {
        picture = co_await screen->captureScene();
        done = true;
    };
    auto task = capture();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, test::kHangMs));
    // The capture is 60% of the scene's width by 50% of its height, truncated to whole pixels.
    EXPECT_EQ(picture.size(), QSize(int(0.6 * size.width()), int(0.5 * size.height())));
}

// At the smallest window and the default one every control is whole and apart: the arena keeps
// room for the dice, the share button stays off the roll button and its focus ring (beside the
// arena it sat on ROLL's corner), and the power pill off the arena badge.
TEST_F(DiceRollScreenTest, ControlsLieApartAtTheSmallestAndTheDefaultWindow) {
    // Each size opens a fresh screen and pops it at the end of the pass, so stage names the
    // current fake. Among these sizes, only the one wider than 1000 px uses the side deck.
    for (const QSize size : {QSize(360, 560), QSize(420, 600), QSize(1280, 720)}) {
        SCOPED_TRACE(size.width());
        DiceRollScreen* screen = open(customRequest(DiceSpec::twoD6()), size);
        stage->setReady(true);
        stage->reveal({3, 5});
        ASSERT_TRUE(test::waitForLayout(*nav.window));
        EXPECT_EQ(screen->isSideDeck(), size.width() > 1000);
        const auto inScreen = [&](const QWidget* w) {
            return QRect(w->mapTo(screen, QPoint(0, 0)), w->size());
        };
        const QRect roll = inScreen(mainButton(screen));
        const QRect share = inScreen(screen->findChild<ShareFab*>("dice_share"));
        const QRect arena = inScreen(screen->findChild<QWidget*>("dice_arena"));
        EXPECT_TRUE(screen->rect().contains(roll));
        EXPECT_TRUE(screen->rect().contains(share));
        // Share must stay at least 6 px clear of the roll button on every side, the room its focus
        // ring takes.
        EXPECT_FALSE(share.intersects(roll.adjusted(-6, -6, 6, 6)));
        EXPECT_TRUE(arena.contains(share));
        // Only the stacked form must keep kArenaMinHeight; beside the deck the arena has no floor.
        EXPECT_GE(arena.height(), screen->isSideDeck() ? 0 : DiceRollScreen::kArenaMinHeight);
        EXPECT_FALSE(arena.intersects(roll));
        // The bar's title and room line (one box) stay clear of its buttons.
        const auto* roomLine = screen->findChild<QWidget*>("dice_room_line");
        ASSERT_NE(roomLine, nullptr);
        const QRect titleBox = inScreen(roomLine->parentWidget());
        for (const char* button : {"dice_roll_back", "dice_rooms_button", "dice_themes_button"})
            EXPECT_FALSE(titleBox.intersects(inScreen(screen->findChild<QWidget*>(button))))
                << button;
        ASSERT_TRUE(nav.popAll());
    }
}

// In the smallest window the deck shows a result's faces on one line under the total, cut to
// what fits and over no control, and the line keeps its room in every state so the stage never
// changes size with a result.
TEST_F(DiceRollScreenTest, SmallestWindowShowsTheFacesUnderTheResult) {
    using K = DieKind;
    // Each row pairs a request with the faces to reveal and the full detail line expected. An
    // empty line, as for Cee-lo, skips the line check.
    struct Row {
        DiceRollRequest request;
        std::vector<int> faces;
        QString line;
    };
    const std::vector<Row> rows = {
        {customRequest(DiceSpec::mixed({K::d6, K::d6, K::d8, K::d12, K::d20, K::d20})),
         {3, 6, 6, 11, 17, 20},
         "3 + 6 + 6 + 11 + 17 + 20 = 63"},
        {gameRequest(DiceGameMode::craps), {3, 4}, "3 + 4 = 7"},
        {gameRequest(DiceGameMode::ceeLo), {2, 5, 3}, ""},
    };
    for (const QSize size : {QSize(400, 560), QSize(360, 560)}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::to_string(size.width()) + " " + row.line.toStdString());
            DiceRollScreen* screen = open(row.request, size);
            stage->setReady(true);
            ASSERT_TRUE(test::waitForLayout(*nav.window));
            ASSERT_FALSE(screen->isSideDeck());
            // The stage size is taken before the throw and compared after the press and after the
            // reveal. The detail line holds its room in every state, so no result resizes the
            // stage.
            const QSize stageSize = stage->size();
            pressRoll(screen);
            ASSERT_TRUE(test::waitForLayout(*nav.window));
            EXPECT_EQ(stage->size(), stageSize);
            stage->reveal(row.faces);
            ASSERT_TRUE(test::waitForLayout(*nav.window));
            EXPECT_EQ(stage->size(), stageSize);

            const auto inScreen = [&](const QWidget* w) {
                return QRect(w->mapTo(screen, QPoint(0, 0)), w->size());
            };
            auto* detail = find<QLabel>(screen, "dice_detail");
            ASSERT_NE(detail, nullptr);
            const QString full = screen->session().detailLine();
            if (!row.line.isEmpty()) {
                EXPECT_EQ(full, row.line);
            }
            // The whole line, or its start cut with an ellipsis where the deck is too narrow.
            const QString shown = detail->text();
            EXPECT_FALSE(shown.isEmpty());
            // A cut line ends with U+2026, and without it must be a prefix of the full line. The
            // accessible name always carries the full line.
            if (shown != full) {
                EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
                EXPECT_TRUE(full.startsWith(shown.chopped(1))) << shown.toStdString();
            }
            EXPECT_EQ(detail->accessibleName(), full);
            // The shown text must fit the label's content width, and the label must be at least
            // one text line tall.
            EXPECT_LE(detail->fontMetrics().horizontalAdvance(shown),
                      detail->contentsRect().width());
            EXPECT_GE(detail->height(), detail->fontMetrics().height());
            const QRect line = inScreen(detail);
            EXPECT_TRUE(inScreen(screen->findChild<QWidget*>("dice_command_deck")).contains(line));
            // No visible button may overlap the detail line; zero-width buttons are skipped.
            for (QWidget* w : screen->findChildren<QAbstractButton*>()) {
                if (w->isVisible() && w->width() > 0) {
                    EXPECT_FALSE(inScreen(w).intersects(line)) << w->objectName().toStdString();
                }
            }
            EXPECT_TRUE(screen->rect().contains(inScreen(mainButton(screen))));
            EXPECT_GE(inScreen(screen->findChild<QWidget*>("dice_arena")).height(),
                      DiceRollScreen::kArenaMinHeight);
            ASSERT_TRUE(nav.popAll());
        }
    }
}

// The stage keeps its size whether or not it is ready (the loading bar keeps its room): a size
// that followed readiness would make the stage build a new 3D view at every report.
TEST_F(DiceRollScreenTest, StageSizeDoesNotFollowItsReadiness) {
    // This size keeps the screen in the stacked deck, where the loading bar sits with the stage.
    DiceRollScreen* screen = open(customRequest(DiceSpec::twoD6()), {600, 820});
    ASSERT_FALSE(screen->isSideDeck());
    stage->setReady(true);
    ASSERT_TRUE(test::waitForLayout(*nav.window));
    ASSERT_FALSE(find<QProgressBar>(screen, "dice_loading"));
    const QSize ready = stage->size();
    // Returning to not ready shows the loading bar again, and the stage must keep the size it had
    // when ready.
    stage->setReady(false);
    ASSERT_TRUE(test::waitForLayout(*nav.window));
    ASSERT_TRUE(find<QProgressBar>(screen, "dice_loading"));
    EXPECT_EQ(stage->size(), ready);
}

}  // namespace
}  // namespace vaylo

namespace vaylo {
namespace {

// The real controller and stage (the flat view: this platform has no display), with the throw
// planned on the worker: what the screen shows and records is the ticket the controller drew.
TEST_F(DiceRollScreenTest, RealStageRevealsTheTicketItDrew) {
    nav.window->resize(900, 700);
    nav.navigator->setGeometry(0, 0, 900, 700);
    const DiceSpec spec = DiceSpec::mixed({DieKind::d6, DieKind::d8, DieKind::d20});
    // With no makeStage option, the screen builds its real controller and stage.
    auto* screen = new DiceRollScreen(onSystemTime(), customRequest(spec));
    (void)nav.navigator->push(screen);
    ASSERT_TRUE(nav.waitForDepth(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->session().stageReady(); }, test::kHangMs));
    mainButton(screen)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->session().hasResult(); }, test::kHangMs));
    const auto shown = screen->session().lastOutcome();
    ASSERT_TRUE(shown);
    // The shown outcome must fit the spec and equal the controller's last outcome.
    EXPECT_TRUE(spec.isValidOutcome(*shown));
    EXPECT_EQ(screen->controller().lastOutcome(), shown);
    QStringList faces;
    for (int face : shown->faces())
        faces << QString::number(face);
    const auto stored = entries();
    ASSERT_EQ(stored.size(), 1u);
    // The stored line is rebuilt from the shown faces, total and set label, so history records
    // exactly what the controller drew.
    EXPECT_EQ(QString::fromStdString(stored[0]["result"].get<std::string>()),
              faces.join(" + ") + " = " + QString::number(shown->total()) + " (1d6 + 1d8 + 1d20)");
}

// The real stage runs its timers on the screen's scheduler: on the virtual clock the flat view's
// reveal waits for virtual time, however much real time passes.
TEST_F(DiceRollScreenTest, RealStageRevealsOnTheScreensScheduler) {
    nav.window->resize(900, 700);
    nav.navigator->setGeometry(0, 0, 900, 700);
    // Built on the fixture's services rather than onSystemTime, so the screen's scheduler runs on
    // the virtual clock.
    auto* screen = new DiceRollScreen(services, customRequest(DiceSpec::d6()));
    (void)nav.navigator->push(screen);
    ASSERT_TRUE(nav.waitForDepth(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->session().stageReady(); }, test::kHangMs));
    // The timers already pending are counted first, so the wait below can tell when the reveal's
    // own timer joins the clock.
    const std::size_t timers = clock.pendingTimers();
    mainButton(screen)->click();
    ASSERT_TRUE(screen->session().rolling());
    // Once the reveal's timer is on the virtual clock, no real time brings the result.
    ASSERT_TRUE(test::waitUntil([&] { return clock.pendingTimers() > timers; }));
    ASSERT_TRUE(test::waitForLayout(*nav.window));
    EXPECT_FALSE(screen->session().hasResult()) << "the reveal ran on real time";
    // Advancing 1000 virtual ms releases the reveal; only then does the result arrive.
    clock.advance(1000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->session().hasResult(); }, test::kHangMs));
}

}  // namespace
}  // namespace vaylo

namespace vaylo {
namespace {

TEST_F(DiceRollScreenTest, ThemeFromTheSheetReachesTheStageLook) {
    DiceRollScreen* screen = open(customRequest(DiceSpec::twoD6()));
    stage->setReady(true);
    auto themes = screen->showThemes();
    ASSERT_TRUE(nav.waitForDepth(3));
    auto* sheet = nav.navigator->currentRoute()->findChild<CosmeticSheet*>();
    ASSERT_TRUE(sheet);
    // Choosing "neon" changes the theme part of the look key and sets the rim colour to the
    // theme's secondary. The themes button's tooltip then names the active theme.
    sheet->actionButton("neon")->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return stage->settings().lookKey == "table:neon:classicWhite"; }, test::kHangMs));
    EXPECT_EQ(stage->settings().rimColor, cosmetics.activeTheme().secondary);
    EXPECT_EQ(find<QToolButton>(screen, "dice_themes_button")->toolTip(),
              "Theme pack: " + cosmetics.activeTheme().name);
    // The neon theme lays the vortex over the stage while the dice fly, and only then.
    nav.navigator->pop();
    ASSERT_TRUE(nav.waitForDepth(2));
    auto* vortex = screen->findChild<MatrixVortex*>();
    ASSERT_TRUE(vortex);
    EXPECT_FALSE(vortex->isVisibleTo(screen));
    pressRoll(screen);
    // The vortex shows only while the dice fly, at intensity 0.24 in the theme's accent, and the
    // reveal hides it again.
    EXPECT_TRUE(vortex->isVisibleTo(screen));
    EXPECT_DOUBLE_EQ(vortex->intensity(), 0.24);
    EXPECT_EQ(vortex->painter().color, QColor::fromRgba(cosmetics.activeTheme().accent));
    stage->reveal({1, 1});
    EXPECT_FALSE(vortex->isVisibleTo(screen));
}

// Both confetti layers fall around the result: while they play, the result's pixels are those the
// screen shows without them.
TEST_F(DiceRollScreenTest, TheConfettiLeavesTheResultClear) {
    // ManualFrames lets the test step the animations in 25 ms frames. Reduced motion is forced off
    // so the confetti plays at all.
    test::ManualFrames frames;
    setReducedMotionOverride(false);
    DiceRollScreen* screen = open(customRequest(DiceSpec::d20()));
    stage->setReady(true);
    pressRoll(screen);
    stage->reveal({20});
    auto* burst = screen->findChild<ConfettiEmitter*>();
    auto* confetti = screen->findChild<JuiceConfetti*>();
    auto* result = screen->findChild<JuicyResultText*>(QStringLiteral("dice_hero"));
    ASSERT_TRUE(burst && confetti && result);
    ASSERT_TRUE(burst->isEmitting());
    ASSERT_TRUE(confetti->isPlaying());
    const QRect at(result->mapTo(screen, QPoint(0, 0)), result->size());
    int covered = 0;
    int shots = 0;
    // Each frame grabs the result's rectangle with both layers shown and with both hidden; any
    // difference counts as a covered frame. The loop stops after 80 frames or when both layers
    // finish, and more than 10 frames must be checked so the confetti was actually watched.
    for (; shots < 80 && (burst->isRunning() || confetti->isPlaying()); ++shots) {
        frames.advance(25ms);
        const QImage with = screen->grab(at).toImage();
        burst->hide();
        confetti->hide();
        const QImage without = screen->grab(at).toImage();
        burst->show();
        confetti->show();
        covered += with == without ? 0 : 1;
    }
    EXPECT_GT(shots, 10);
    EXPECT_EQ(covered, 0) << "confetti over the result in " << covered << " of " << shots
                          << " frames";
    // The override is cleared so later tests see the default motion setting.
    setReducedMotionOverride(std::nullopt);
}

TEST_F(DiceRollScreenTest, CelebrationAndBurstsStopUnderReducedMotion) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        setReducedMotionOverride(reduced);
        DiceRollScreen* screen = open(customRequest(DiceSpec::d20()));
        auto* celebration = screen->findChild<ConfettiEmitter*>();
        auto* burst = screen->findChild<ImpactBurst*>();
        stage->setReady(true);
        EXPECT_EQ(stage->settings().reducedMotion, reduced);
        pressRoll(screen);
        // The reduced-motion flag reaches the stage both in its settings and with each roll.
        EXPECT_EQ(stage->rolls.back().reducedMotion, reduced);
        stage->impact(4, 2);
        // The impact burst is triggered once under full motion and never under reduced motion.
        EXPECT_EQ(burst->trigger(), reduced ? 0 : 1);
        stage->reveal({20});
        // A 20 on a d20 is "MAX ROLL!" in both modes; only the celebration confetti depends on
        // motion.
        EXPECT_EQ(eyebrow(screen), "MAX ROLL!");
        EXPECT_EQ(celebration->isEmitting(), !reduced);
        nav.navigator->pop();
        ASSERT_TRUE(nav.waitForDepth(1));
    }
    setReducedMotionOverride(std::nullopt);
}

}  // namespace
}  // namespace vaylo
