/*
 * Drives CoinFlipScreen through a fake controller that stands in for the 3D stage. The fixture
 * builds a screen whose stage is a plain QWidget, injects a microsecond clock through
 * settings.micros, and feeds gestures straight to startGesture, updateGesture and finishGesture.
 * The fake's flip coroutine waits on a OneShotEvent until land() sets it, so each test decides
 * when a flip ends and whether it returns the ticket's value or throws a TactileStateError. Tests
 * then read the screen's labels, visibility, history entries, analytics sink and keyboard focus.
 * One test swaps in the real Coin3dStage with a model path that cannot load, to see the failure
 * hint.
 */
#include "app/screens/coin/coin_flip_screen.h"
#include "app/services/analytics_service.h"
#include "app/services/audio_service.h"
#include "app/services/cosmetic_service.h"
#include "app/services/history_service.h"
#include "app/tactile/tactile_errors.h"
#include "app/widgets/coin3d/coin3d_stage.h"
#include "app/widgets/juice_button.h"
#include "app/widgets/juice_confetti.h"
#include "app/widgets/juicy_result_text.h"
#include "app/widgets/share_fab.h"
#include "app/widgets/tactile_gesture_cue.h"
#include "tests/support/manual_frames.h"
#include "tests/support/test_app_services.h"
#include "tests/support/wait.h"
#include "toolkit/base/one_shot_event.h"
#include "toolkit/ui/reduced_motion.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

using namespace std::chrono_literals;

namespace vaylo {
namespace {

// Stands in for the stage: records the calls, lands when the test says so.
class FakeCoin : public Coin3dController {
public:
    // Returned by isReady, setupFailed and canToss; tests change them to steer the screen between
    // its waiting, failed, flipping and playground states.
    bool ready = true;
    bool failedSetup = false;
    bool tossable = false;
    // When non-empty, a landed flip throws TactileStateError with this message instead of
    // returning the ticket's value.
    std::string failWith;
    // Event of the latest flip. land() and the destructor set it to resume the waiting coroutine.
    // It stays null until the first flip starts.
    std::shared_ptr<OneShotEvent> landing;
    int flips = 0;
    // Every gesture passed to toss, in call order.
    std::vector<GestureStrength> tosses;
    int resets = 0;
    double bend = 0;
    double aim = 0;
    GestureStrength gesture;
    // Set to -1 until a flip records its pull, so a test can tell "no flip" apart from a zero
    // pull.
    double pull = -1;
    // The ticket of the last flip; tests read its value to know which face the screen should
    // announce.
    std::optional<OutcomeTicket<bool>> ticket;
    // Shared with each pending flip coroutine, so after waking it can tell whether this fake has
    // been destroyed.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    // Goes with the screen; a flip still waiting ends then, as the stage fails the flip it owes,
    // so that nothing is left waiting after the test.
    ~FakeCoin() override {
        *alive = false;
        // Only a flip that was started has an event to set; before any flip landing is null.
        if (landing)
            landing->set();
    }

    bool isReady() const override { return ready; }
    bool setupFailed() const override { return failedSetup; }
    bool canToss() const override { return tossable; }
    // Records the gesture, ticket and pull, then waits. The result is the ticket's value, false if
    // the fake died while waiting, or a thrown TactileStateError when failWith is set.
    QCoro::Task<bool> flip(GestureStrength g, OutcomeTicket<bool> t, double p) override {
        ++flips;
        gesture = g;
        pull = p;
        ticket = t;
        // Each flip replaces landing with a fresh event, so only the latest flip can be landed.
        auto event = landing = std::make_shared<OneShotEvent>();
        // Copied before the suspension: after co_await the fake may be gone, so only locals are
        // read until stillHere says it is alive.
        const std::shared_ptr<bool> stillHere = alive;
        co_await *event;
        if (!*stillHere)  // the screen (and this fake with it) closed while the flip waited
            co_return false;
        if (!failWith.empty())
            throw TactileStateError(failWith);
        co_return t.value;
    }
    void toss(const GestureStrength& g) override { tosses.push_back(g); }
    void holdAim(double a) override { aim = a; }
    void holdBend(double b) override { bend = b; }
    void reset() override { ++resets; }

    // Resumes the pending flip, then runs queued events so the screen reacts to the result before
    // the test checks it. A flip must have started, or landing is null.
    void land() {
        landing->set();
        QApplication::processEvents();
    }
};

// Each test gets a fresh screen with reduced motion forced on, backed by the TestAppServices
// doubles for history, clock and analytics.
class CoinScreen : public ::testing::Test, public test::TestAppServices {
protected:
    CoinScreen() {
        // Reduced motion is on by default here; a test that needs the confetti to play turns it
        // off itself.
        setReducedMotionOverride(true);
        open();
    }
    ~CoinScreen() override {
        // screen is a QPointer, so this delete does nothing when a test already deleted the
        // screen. processEvents then runs deferred deletions and queued work before the override
        // is cleared.
        delete screen.data();
        QApplication::processEvents();
        setReducedMotionOverride(std::nullopt);
    }

    void open() {
        // The screen takes ownership of the controller; coin is a raw pointer that is valid only
        // while the screen lives.
        auto controller = std::make_unique<FakeCoin>();
        coin = controller.get();
        CoinFlipScreenSettings settings;
        settings.controller = std::move(controller);
        // A plain widget replaces the 3D stage, so these tests need neither GL nor the model file.
        settings.makeStage = [](Coin3dController&, QWidget* parent) { return new QWidget(parent); };
        // The screen's gesture timing reads the fixture's now in microseconds, which tests advance
        // by hand between press and release.
        settings.micros = [this] { return now; };
        screen = new CoinFlipScreen(services, std::move(settings));
        screen->resize(400, 700);
        screen->show();
        QApplication::processEvents();
    }

    // A press and release at the same spot: the hop.
    void tap() {
        screen->startGesture(0, {200, 400});
        // 80'000 µs, i.e. 80 ms, between the press and the release.
        now += 80'000;
        screen->finishGesture(0, {200, 400}, area());
        QApplication::processEvents();
    }
    QSizeF area() const { return screen->coinArea()->size(); }

    // Waits on the asynchronous history read so the test can inspect the stored entries right
    // away.
    std::vector<HistoryService::Entry> entries() {
        auto reading = history.getEntries();
        return QCoro::waitFor(reading);
    }

    FakeCoin* coin = nullptr;
    QPointer<CoinFlipScreen> screen;
    // Fixture time in microseconds, starting at 1'000'000 (1 s).
    std::int64_t now = 1'000'000;
};

// One full flip: the idle label, a tap, the flipping state, a second tap that is ignored, a
// landing on the ticket's face, one history entry, then a reset back to idle.
TEST_F(CoinScreen, AFlipShowsTheTicketsResultWritesHistoryAndOffersSharing) {
    EXPECT_EQ(screen->resultLabel(), "Tap or Swipe");
    EXPECT_FALSE(screen->isShareVisible());
    tap();
    ASSERT_EQ(coin->flips, 1);
    EXPECT_EQ(coin->gesture, GestureStrength::tap());
    EXPECT_TRUE(screen->isFlipping());
    EXPECT_EQ(screen->resultLabel(), "");
    EXPECT_EQ(screen->hint(), "Fate is in the air...");
    EXPECT_EQ(screen->coinArea()->accessibleName(), "Coin flipping");
    tap();  // pointer down is ignored while flipping
    EXPECT_EQ(coin->flips, 1);

    coin->land();
    // The expected word follows the ticket the screen handed the fake, not a fixed face.
    const QString expected = coin->ticket->value ? "HEADS" : "TAILS";
    EXPECT_FALSE(screen->isFlipping());
    EXPECT_EQ(screen->resultLabel(), expected);
    EXPECT_TRUE(screen->isShareVisible());
    EXPECT_TRUE(screen->isFlipAgainVisible());
    EXPECT_EQ(screen->resultCount(), 1);
    EXPECT_TRUE(screen->coinArea()->accessibleName().startsWith("Result " + expected));
    const auto stored = entries();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["type"], "coin");
    EXPECT_EQ(QString::fromStdString(stored[0]["result"].get<std::string>()), expected);

    // The reset reaches the controller exactly once and hides sharing again.
    screen->resetForNextFlip();
    EXPECT_EQ(coin->resets, 1);
    EXPECT_EQ(screen->resultLabel(), "Tap or Swipe");
    EXPECT_FALSE(screen->isShareVisible());
}

// The result's confetti falls around the result word: while it plays, the word's pixels are
// those the screen shows without the confetti.
TEST_F(CoinScreen, TheResultConfettiLeavesTheResultWordClear) {
    // Animation time is stepped by hand, 25 ms per shot, so each grab sees a known confetti frame.
    test::ManualFrames frames;
    // Reduced motion is switched off before the flip here, unlike the fixture's default.
    setReducedMotionOverride(false);
    tap();
    coin->land();
    auto* confetti = screen->findChild<JuiceConfetti*>();
    auto* word = screen->findChild<JuicyResultText*>();
    ASSERT_TRUE(confetti && word);
    ASSERT_TRUE(confetti->isPlaying());
    const QRect at(word->mapTo(screen.data(), QPoint(0, 0)), word->size());
    int covered = 0;
    int shots = 0;
    // Up to 80 shots of 25 ms (2 s), stopping once the confetti ends. Each shot grabs the word's
    // rectangle with and without the confetti widget and compares the two images.
    for (; shots < 80 && confetti->isPlaying(); ++shots) {
        frames.advance(25ms);
        const QImage with = screen->grab(at).toImage();
        confetti->hide();
        const QImage without = screen->grab(at).toImage();
        confetti->show();
        covered += with == without ? 0 : 1;
    }
    // More than 10 shots means the confetti played for over 250 ms, so the comparison covered real
    // frames.
    EXPECT_GT(shots, 10);
    EXPECT_EQ(covered, 0) << "confetti over the result word in " << covered << " of " << shots
                          << " frames";
}

// The screen's waits and time spans run on the services' clock: the idle cue shows after 4 s of
// its time and not before, and the decision's time is the clock's span from the flip to the land.
TEST_F(CoinScreen, TheIdleCueAndTheDecisionTimeRunOnTheServicesClock) {
    auto* cue = screen->findChild<TactileGestureCue*>();
    ASSERT_NE(cue, nullptr);
    // 3999 and then 1 more: the cue must appear exactly at 4000 ms of the services' clock.
    clock.advance(3999);
    EXPECT_FALSE(cue->isCueVisible());
    clock.advance(1);
    EXPECT_TRUE(cue->isCueVisible());

    tap();
    // Only the services' clock moves between the flip and the landing; now is left alone, so 1234
    // can only come from that clock.
    clock.advance(1234);
    coin->land();
    const auto completed = sink.named("decision_completed");
    ASSERT_EQ(completed.size(), 1u);
    // The third parameter of decision_completed carries the elapsed time, as a 64-bit integer.
    EXPECT_EQ(completed[0].params[2].second, AnalyticsEvent::Value(1234LL));
}

TEST_F(CoinScreen, AFailedFlipClearsFlippingShowsNoShareAndWritesNothing) {
    // The same message a controller without a stage gives in the stage tests.
    coin->failWith = "3D coin is not ready";
    tap();
    coin->land();
    EXPECT_FALSE(screen->isFlipping());
    EXPECT_EQ(screen->resultLabel(), "");
    EXPECT_FALSE(screen->isShareVisible()) << "nothing to share after a failed flip";
    EXPECT_FALSE(screen->isFlipAgainVisible());
    EXPECT_TRUE(entries().empty());
}

TEST_F(CoinScreen, AReleaseBeforeTheRoomIsReadyDoesNothing) {
    // The fake reports not ready, so the release must never reach flip.
    coin->ready = false;
    tap();
    EXPECT_EQ(coin->flips, 0);
    EXPECT_FALSE(screen->isFlipping());
    EXPECT_EQ(screen->resultLabel(), "Tap or Swipe");
}

TEST_F(CoinScreen, ARoomThatFailsToSetUpSaysSo) {
    EXPECT_NE(screen->hint(), CoinFlipScreen::kRoomFailedHint);
    coin->ready = false;
    coin->failedSetup = true;
    // The state change reaches the screen through this notification, after which it shows the
    // failure hint.
    coin->notifyListeners();
    EXPECT_EQ(screen->hint(), CoinFlipScreen::kRoomFailedHint);
    EXPECT_EQ(screen->coinArea()->accessibleName(), CoinFlipScreen::kRoomFailedHint);
    tap();
    EXPECT_EQ(coin->flips, 0);
    EXPECT_EQ(screen->hint(), CoinFlipScreen::kRoomFailedHint);
}

// The real stage with a model path that cannot exist: the screen must show the failure hint, while
// the result label stays at the ready text.
TEST(CoinScreenRealStage, AMissingRoomModelIsToldOnScreen) {
    test::TestAppServices doubles;
    CoinFlipScreenSettings settings;
    settings.makeStage = [](Coin3dController& controller, QWidget* parent) -> QWidget* {
        return new Coin3dStage(&controller, Qt::yellow, Qt::gray, {}, true, Scheduler::system(),
                               parent,
                               {.wantRenderer = false, .modelPath = "/nonexistent/room.glb"});
    };
    auto screen = std::make_unique<CoinFlipScreen>(doubles.services, std::move(settings));
    screen->resize(400, 700);
    screen->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->hint() == CoinFlipScreen::kRoomFailedHint; },
                                test::kHangMs));
    EXPECT_EQ(screen->resultLabel(), CoinFlipScreen::kReadyLabel);
}

TEST_F(CoinScreen, PullBackBendsTheLauncherAndLaunchesFromTheBend) {
    // Drags are measured as fractions of the coin area's height.
    const double h = area().height();
    screen->startGesture(0, {200, 300});
    now += 100'000;
    screen->updateGesture(0, {200, 300 + 0.3 * h}, area());
    // A pull of 0.3 of the height gives a bend of 0.3 / 0.33 ≈ 0.909, so a pull of 0.33 of the
    // height would be a full bend.
    EXPECT_NEAR(coin->bend, 0.3 / 0.33, 1e-9);
    now += 100'000;
    screen->updateGesture(0, {200, 300 + 0.1 * h}, area());  // moving back up keeps the bend
    EXPECT_NEAR(coin->bend, 0.3 / 0.33, 1e-9);
    now += 300'000;
    screen->finishGesture(0, {200, 300 + 0.1 * h}, area());
    ASSERT_EQ(coin->flips, 1);
    // The launch strength is 0.72 times the held bend: 0.72 × 0.909 ≈ 0.655, which falls in the
    // medium tier. The direction is straight up, (0, -1).
    EXPECT_NEAR(coin->gesture.strength, 0.72 * 0.3 / 0.33, 1e-9);
    EXPECT_EQ(coin->gesture.tier, GestureTier::medium);
    EXPECT_EQ(coin->gesture.direction, (GesturePoint{0, -1}));
    // The pull passed to flip is the held bend, not the final drag position.
    EXPECT_NEAR(coin->pull, 0.3 / 0.33, 1e-9);
    // The drag was purely vertical, so no aim is held.
    EXPECT_EQ(coin->aim, 0.0);
}

TEST_F(CoinScreen, InThePlaygroundGesturesTossAndImpactsOnlyTick) {
    tap();
    coin->land();
    // Once the coin can be tossed, gestures go to toss instead of flip.
    coin->tossable = true;
    screen->startGesture(0, {200, 500});
    now += 60'000;
    screen->updateGesture(0, {200, 420}, area());
    now += 60'000;
    // A 200 px upward swipe in 120 ms, which is not a tap.
    screen->finishGesture(0, {200, 300}, area());
    EXPECT_EQ(coin->flips, 1);
    ASSERT_EQ(coin->tosses.size(), 1u);
    EXPECT_NE(coin->tosses[0].tier, GestureTier::tap);
    EXPECT_EQ(coin->bend, 0.0) << "the playground does not bend";

    // While the coin can be tossed an impact counts for nothing. Afterwards one impact counts once
    // and becomes the effect anchor, even with a y outside 0 to 1.
    screen->onCoinImpact({0.5, 0.5});
    EXPECT_EQ(screen->impactCount(), 0);
    coin->tossable = false;
    screen->onCoinImpact({0.5, -0.25});
    EXPECT_EQ(screen->impactCount(), 1);
    EXPECT_EQ(screen->effectAnchor(), QPointF(0.5, -0.25));
}

TEST_F(CoinScreen, ClosingMidFlipWritesNoHistory) {
    tap();
    // The event is copied out because the fake, and its landing member, are destroyed with the
    // screen.
    auto landing = coin->landing;
    delete screen.data();
    // Setting it again after the screen is gone must still leave history empty.
    landing->set();
    QApplication::processEvents();
    EXPECT_TRUE(entries().empty());
}

TEST_F(CoinScreen, OnlyTheTrackedPointerCounts) {
    // Pointer 0 is tracked, so pointer 1's finish and cancel are ignored; after pointer 0 is
    // cancelled its own finish is ignored as well.
    screen->startGesture(0, {200, 400});
    screen->startGesture(1, {100, 100});  // a second finger
    screen->finishGesture(1, {100, 90}, area());
    screen->cancelGesture(1);
    EXPECT_EQ(coin->flips, 0);
    screen->cancelGesture(0);
    screen->finishGesture(0, {200, 400}, area());
    EXPECT_EQ(coin->flips, 0);
}

TEST_F(CoinScreen, TheKeyboardFlipsAndFocusStaysOnTheNextAction) {
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.data(), test::kHangMs));
    QWidget* room = screen->coinArea();
    auto* share = screen->findChild<ShareFab*>();
    JuiceButton* flipAgain = nullptr;
    for (auto* button : screen->findChildren<JuiceButton*>())
        if (button->accessibleName() == "Flip Again")
            flipAgain = button;
    ASSERT_TRUE(share && flipAgain);
    // Hidden controls are no Tab stops: before a result Tab cycles the room and Back only.
    const auto tabStops = [&] {
        std::set<QWidget*> stops;
        room->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            stops.insert(QApplication::focusWidget());
        }
        room->setFocus(Qt::TabFocusReason);
        return stops;
    };
    // No result is shown yet, so Share is hidden and never takes the focus.
    EXPECT_EQ(tabStops().count(share), 0u);

    // Space on the focused room flips with the same gesture as a tap.
    QTest::keyClick(room, Qt::Key_Space);
    ASSERT_EQ(coin->flips, 1);
    EXPECT_EQ(coin->gesture, GestureStrength::tap());
    coin->land();
    ASSERT_TRUE(screen->hasResult());
    // The result's main action takes the focus; the next Tab goes on to Share, not back to Back.
    EXPECT_TRUE(flipAgain->hasFocus());
    QTest::keyClick(flipAgain, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), share);
    EXPECT_EQ(tabStops().count(share), 1u) << "a shown result is shareable from the keyboard";

    // Flip Again from the keyboard hides the button: the room takes the focus, not Back.
    flipAgain->setFocus(Qt::TabFocusReason);
    QTest::keyClick(flipAgain, Qt::Key_Space);
    EXPECT_EQ(coin->resets, 1);
    EXPECT_TRUE(room->hasFocus());
    // Return on the room flips too, making the second flip.
    QTest::keyClick(room, Qt::Key_Return);
    EXPECT_EQ(coin->flips, 2);
    EXPECT_FALSE(screen->findChild<JuicyResultText*>()->isVisible())
        << "the ready label leaves with the coin";
}

// The room's ring marks keyboard focus only: a press of the mouse there hides it, so a flip by
// mouse does not leave a ring around the whole room.
TEST_F(CoinScreen, TheRoomRingShowsForTheKeyboardOnlyAndAMousePressHidesIt) {
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.data(), test::kHangMs));
    QWidget* room = screen->coinArea();
    const auto shownChildren = [room] {
        std::set<QWidget*> shown;
        for (QWidget* child : room->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                shown.insert(child);
        return shown;
    };
    // The ring is found as the one direct child of the room that becomes visible when the room
    // takes Tab focus.
    room->clearFocus();
    const std::set<QWidget*> before = shownChildren();
    room->setFocus(Qt::TabFocusReason);
    QWidget* ring = nullptr;
    for (QWidget* child : shownChildren())
        if (!before.count(child))
            ring = child;
    ASSERT_TRUE(ring) << "Tab shows a ring around the room";
    const QPoint centre = room->rect().center();
    // The ring must hide on the press, before the release, and stay hidden although the room keeps
    // the focus after the flip.
    QTest::mousePress(room, Qt::LeftButton, {}, centre);
    EXPECT_FALSE(ring->isVisible());
    QTest::mouseRelease(room, Qt::LeftButton, {}, centre);
    EXPECT_EQ(coin->flips, 1);
    EXPECT_TRUE(room->hasFocus());
    EXPECT_FALSE(ring->isVisible());
}

}  // namespace
}  // namespace vaylo
