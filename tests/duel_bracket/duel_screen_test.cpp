/*
 * Exercises DuelScreen and its setup, game and winner views against the fixture's virtual clock.
 * The tests cover name checks and defaults, a whole game played frame by frame, winner reporting,
 * name limits, layouts, Tab order, the winner view's press guard, abandon analytics, and
 * DuelGameView pointer handling on its own. The game moves only when clock.advance reaches its
 * frames. A puck placed with setPuck just short of a goal and one kFrameMs step ends a rally at
 * once. The last test calls the static DuelSetupView::layoutFor with no screen at all.
 */
#include "app/screens/duel/duel_screen.h"
#include "app/screens/duel/duel_game_view.h"
#include "app/screens/duel/duel_setup_view.h"
#include "app/screens/duel/duel_winner_view.h"
#include "app/services/text_cut.h"
#include "app/widgets/clamped_text.h"
#include "app/widgets/press_guard.h"
#include "app/widgets/share_fab.h"
#include "app/widgets/text_limit.h"
#include "tests/duel_bracket/tool_fixture.h"
#include "tests/support/wait.h"

#include <QLabel>

#include <QLineEdit>
#include <QPointer>
#include <QPointingDevice>

namespace vaylo {
namespace {

using test::ToolFixture;

class DuelScreenTest : public ToolFixture {
protected:
    // Passes the seed to the screen and pushes it, so the setup view is shown before the test
    // touches its fields.
    DuelScreen* open(std::uint64_t seed = 1) {
        auto* screen = new DuelScreen(services, seed);
        push(screen);
        return screen;
    }

    // Plays frames until the game reports, the B player returning every puck that comes down
    // (so A concedes) when `bDefends`.
    void playOut(DuelScreen* screen, bool bDefends) {
        // Stops after 4000 frames at most, so a rally that never ends fails the phase assertion
        // instead of hanging.
        for (int frame = 0; frame < 4000 && screen->phase() == DuelScreen::Phase::game; ++frame) {
            DuelGameView* game = screen->gameView();
            ASSERT_TRUE(game);
            const DuelRally& rally = game->rally();
            // B's half is the lower one. A downward puck past 0.6 gets a tap 0.05 below its
            // centre, converted from rally units to pixels by the view's width and height.
            if (bDefends && rally.velocityY() > 0 && rally.y() > 0.6 && !rally.isOver()) {
                const QPointF below(rally.x() * game->width(), (rally.y() + 0.05) * game->height());
                game->pointerDown(below);
            }
            clock.advance(DuelGameView::kFrameMs);
        }
        ASSERT_EQ(screen->phase(), DuelScreen::Phase::winner);
    }
};

// Names that are empty or whitespace only, tabs and newlines included, keep the screen in setup
// with one message and report no start.
TEST_F(DuelScreenTest, BlankNamesAreRefusedAndDefaultsStart) {
    DuelScreen* screen = open();
    const struct {
        QString first, second;
    } blanks[] = {{"", "Tea"}, {"Tea", "   "}, {" \t ", "\n"}};
    for (const auto& b : blanks) {
        screen->firstField()->setText(b.first);
        screen->secondField()->setText(b.second);
        screen->startDuel();
        EXPECT_EQ(screen->phase(), DuelScreen::Phase::setup);
        EXPECT_EQ(snackMessage(), "Both options need a name");
    }
    EXPECT_TRUE(sink.named("decision_started").empty());

    // A fresh screen offers "Option A" and "Option B" and starts on them; the started event's
    // second parameter holds 2, one per option.
    auto* fresh = new DuelScreen(services, 2);
    push(fresh);
    EXPECT_EQ(fresh->firstField()->text(), "Option A");
    EXPECT_EQ(fresh->secondField()->text(), "Option B");
    fresh->startDuel();
    ASSERT_EQ(fresh->phase(), DuelScreen::Phase::game);
    EXPECT_EQ(fresh->gameView()->firstName(), "Option A");
    EXPECT_EQ(fresh->gameView()->secondName(), "Option B");
    ASSERT_EQ(sink.named("decision_started").size(), 1u);
    EXPECT_EQ(sink.named("decision_started")[0].params[1].second, AnalyticsEvent::Value(2LL));
}

// Plays a whole game in virtual time. Names are trimmed for the game, the result and history, but
// the fields keep the raw text.
TEST_F(DuelScreenTest, WholeDuelInVirtualTimeIsRecordedWithTrimmedNames) {
    DuelScreen* screen = open(3);
    screen->firstField()->setText("  Tea  ");
    screen->secondField()->setText(QString::fromUtf8("\tCoffee ☕ "));
    const QDateTime started = clock.nowUtc();
    screen->startDuel();
    ASSERT_EQ(screen->gameView()->firstName(), "Tea");
    // Whatever the serve, it comes down to B first.
    DuelRally& rally = screen->gameView()->rallyForTesting();
    // Keeps the serve's sideways speed but points it downward, so the first puck goes to B
    // whatever the seed drew.
    rally.setPuck(0.5, 0.5, rally.velocityX(), std::abs(rally.velocityY()));
    playOut(screen, /*bDefends=*/true);

    const QString coffee = QString::fromUtf8("Coffee ☕");
    EXPECT_EQ(screen->winner(), coffee);  // B returned every puck, A conceded
    EXPECT_GE(screen->hits(), 1);
    ASSERT_TRUE(screen->winnerView());
    const DuelResult& result = screen->winnerView()->result();
    EXPECT_FALSE(result.winnerIsFirst);
    EXPECT_EQ(result.hits, screen->hits());
    // hitsText formats the count as "<n> HITS".
    EXPECT_EQ(DuelWinnerView::hitsText(result.hits), QStringLiteral("%1 HITS").arg(result.hits));

    const auto completed = sink.named("decision_completed");
    ASSERT_EQ(completed.size(), 1u);
    // The completed event's third parameter is the milliseconds between the start and the goal, as
    // measured on the fixture clock.
    EXPECT_EQ(completed[0].params[2].second,
              AnalyticsEvent::Value(started.msecsTo(clock.nowUtc())));
    const auto entries = historyEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["type"], "duel");
    EXPECT_EQ(entries[0]["result"], coffee.toStdString());
    EXPECT_EQ(entries[0]["options"], nlohmann::ordered_json::array({"Tea", coffee.toStdString()}));
    // One hit sound per hit and one score sound for the single goal.
    EXPECT_EQ(playedCount("sfx/duel-hit.mp3"), screen->hits());
    EXPECT_EQ(playedCount("sfx/duel-score.mp3"), 1);

    const ShareRequest share = screen->winnerView()->shareButton()->request();
    EXPECT_EQ(share.title, "Decision Duel");
    EXPECT_EQ(share.result, QString::fromUtf8("🏆 ") + coffee + " wins!");
    EXPECT_EQ(share.detail, "Tea vs " + coffee);
    // The share label is the name of the cosmetics' active theme.
    EXPECT_EQ(share.label, cosmetics.activeTheme().name);

    // PLAY AGAIN keeps the names; the next DUEL is a new game with a fresh state.
    screen->playAgain();
    EXPECT_EQ(screen->phase(), DuelScreen::Phase::setup);
    EXPECT_FALSE(screen->winner());
    EXPECT_EQ(screen->firstField()->text(), "  Tea  ");
    screen->startDuel();
    EXPECT_EQ(screen->gameView()->rally().hits(), 0);
    EXPECT_EQ(sink.named("decision_started").size(), 2u);
}

// Both names are equal, so only winnerIsFirst can tell the sides apart. A puck at 0.979 moving
// down enters the bottom goal and the first option wins; at 0.021 moving up the second wins.
TEST_F(DuelScreenTest, WinnerSideComesFromTheScorerEvenWithIdenticalNames) {
    for (const bool bottomGoal : {true, false}) {
        DuelScreen* screen = open();
        screen->firstField()->setText("Same");
        screen->secondField()->setText("Same");
        screen->startDuel();
        QPointer<DuelGameView> game = screen->gameView();
        game->rallyForTesting().setPuck(0.5, bottomGoal ? 0.979 : 0.021, 0,
                                        bottomGoal ? 1.0 : -1.0);
        clock.advance(DuelGameView::kFrameMs);
        ASSERT_EQ(screen->phase(), DuelScreen::Phase::winner);
        EXPECT_EQ(screen->winnerView()->result().winnerIsFirst, bottomGoal);
        EXPECT_EQ(screen->winner(), "Same");
        // The game was not deleted inside its own frame: it goes on the next event-loop turn.
        EXPECT_TRUE(game);
        EXPECT_TRUE(QTest::qWaitFor([&] { return game.isNull(); }, test::kHangMs));
        closeAndWait(screen);
    }
    EXPECT_TRUE(sink.named("decision_abandoned").empty());
}

// Runs setup, game, winner and setup again before deferred deletes run. Flushing DeferredDelete
// then must not take the name fields with the old views: they belong to the current setup view and
// stay visible.
TEST_F(DuelScreenTest, NameFieldsSurviveQuickPhaseChanges) {
    DuelScreen* screen = open();
    // Setup, game, winner and setup again before the event loop drops the old views.
    screen->startDuel();
    screen->gameView()->rallyForTesting().setPuck(0.5, 0.979, 0, 1.0);
    clock.advance(DuelGameView::kFrameMs);
    screen->playAgain();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the old views go
    ASSERT_TRUE(screen->setupView());
    for (QLineEdit* field : {screen->firstField(), screen->secondField()}) {
        EXPECT_TRUE(screen->setupView()->isAncestorOf(field));
        EXPECT_TRUE(field->isVisible());
    }
}

TEST_F(DuelScreenTest, NamesStopAtTheLimitTheFieldsShowAndNeverWidenTheViews) {
    // One emoji plus 498 letters is 499 characters, far beyond the limit. The second name also
    // starts with Arabic script and a space.
    const QString longName = QString::fromUtf8("🦄") + QString(498, QLatin1Char('w'));
    DuelScreen* screen = open();
    screen->firstField()->setText(longName);
    screen->secondField()->setText(QString::fromUtf8("مرحبا ") + longName);
    QStringList counters;
    for (QLabel* label : screen->setupView()->findChildren<QLabel*>("duelNameCounter"))
        counters << label->text();
    // Both fields stop at the limit, so each counter reads 80/80.
    EXPECT_EQ(counters, (QStringList{"80/80", "80/80"}));
    screen->startDuel();
    // cutText keeps 80 whole characters with the emoji counted as one: the emoji plus 79 letters.
    const QString kept = cutText(longName, kChoiceTextLimit);
    ASSERT_EQ(kept, QString::fromUtf8("🦄") + QString(79, QLatin1Char('w')));
    ASSERT_EQ(screen->gameView()->firstName(), kept);
    // The bottom goal makes the first (cut) name the winner, and the winner view's widgets must
    // fit the screen width.
    screen->gameView()->rallyForTesting().setPuck(0.5, 0.979, 0, 1.0);
    clock.advance(DuelGameView::kFrameMs);
    ASSERT_TRUE(screen->winnerView());
    QApplication::processEvents();
    for (QWidget* w : screen->winnerView()->findChildren<QWidget*>()) {
        if (w->isVisible() && !w->inherits("QScrollBar")) {
            EXPECT_LE(w->minimumSizeHint().width(), screen->width())
                << w->metaObject()->className();
        }
    }
    EXPECT_EQ(historyEntries()[0]["result"], kept.toStdString());
}

// At each size the setup shows three tips. None may end its last line with an ellipsis (U+2026),
// and each tip must be at least as tall as its text needs at its width.
TEST_F(DuelScreenTest, HowToPlayTipsAreWholeAtEverySize) {
    const QSize sizes[] = {{1280, 720}, {800, 420}, {760, 640}, {700, 900},
                           {500, 520},  {480, 420}, {420, 800}};
    for (const QSize size : sizes) {
        window->resize(size);
        navigator->setGeometry(QRect(QPoint(), size));
        DuelScreen* screen = open();
        QApplication::processEvents();
        const QList<ClampedText*> tips = screen->setupView()->findChildren<ClampedText*>();
        ASSERT_EQ(tips.size(), 3);
        for (ClampedText* tip : tips) {
            const QStringList lines = tip->linesFor(tip->width());
            EXPECT_FALSE(lines.isEmpty());
            EXPECT_FALSE(lines.last().endsWith(QChar(0x2026)))
                << size.width() << "x" << size.height() << ": " << tip->text().toStdString();
            EXPECT_GE(tip->height(), tip->heightForWidth(tip->width()))
                << size.width() << "x" << size.height() << " squeezed";
        }
        // Each size gets its own screen, closed before the next size so only one setup view exists
        // at a time.
        closeAndWait(screen);
    }
}

// Keyboard use of the setup: the window is active, as on a desktop.
class DuelKeyboardTest : public DuelScreenTest {
protected:
    // Activation is awaited so focus changes and key clicks reach real focused widgets.
    void SetUp() override {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), test::kHangMs));
    }
    static QWidget* focused() { return QApplication::focusWidget(); }
    void tab() { QTest::keyClick(focused(), Qt::Key_Tab); }
    // Resizing both the window and the navigator, then processing events, lets the setup view pick
    // its layout for the new size.
    void resizeTo(int w, int h) {
        window->resize(w, h);
        navigator->setGeometry(0, 0, w, h);
        QApplication::processEvents();
    }
};

TEST_F(DuelKeyboardTest, TypingGoesIntoTheFirstNameAtOnce) {
    DuelScreen* screen = open();
    // The first field's select-all on focus-in is queued, so events run before typing; otherwise
    // the typed text could land before the selection.
    QApplication::processEvents();  // the queued select-all of the focus-in
    ASSERT_EQ(focused(), screen->firstField());
    QTest::keyClicks(focused(), "Tea");
    QTest::keyClick(focused(), Qt::Key_Return);  // Enter in a name field duels
    ASSERT_EQ(screen->phase(), DuelScreen::Phase::game);
    EXPECT_EQ(screen->gameView()->firstName(), "Tea");
    EXPECT_EQ(screen->gameView()->secondName(), "Option B");
}

// From the back button, Tab must reach the first name, the second name and DUEL in that order, in
// both wide and narrow layouts.
TEST_F(DuelKeyboardTest, TabFollowsTheReadingOrderInEveryLayout) {
    const struct {
        int w, h;
        bool wide;
    } sizes[] = {{900, 760, true}, {1280, 720, true}, {600, 800, false}, {600, 400, false}};
    for (const auto& size : sizes) {
        resizeTo(size.w, size.h);
        DuelScreen* screen = open();
        DuelSetupView* setup = screen->setupView();
        ASSERT_TRUE(setup);
        ASSERT_EQ(setup->currentLayout().wide, size.wide) << size.w << "x" << size.h;
        setup->backButton()->setFocus(Qt::TabFocusReason);
        const std::vector<QWidget*> order = {screen->firstField(), screen->secondField(),
                                             setup->duelButton()};
        for (QWidget* expected : order) {
            tab();
            EXPECT_EQ(focused(), expected) << size.w << "x" << size.h;
        }
        closeAndWait(screen);
    }
}

// Switching from wide to narrow must keep the focus on the second field with the caret at 3 and
// nothing selected; a select-all here would make the typed "-" replace the text instead of giving
// "Cof-fee".
TEST_F(DuelKeyboardTest, ALayoutChangeKeepsTheFocusAndTheCaret) {
    resizeTo(900, 760);
    DuelScreen* screen = open();
    QApplication::processEvents();
    QLineEdit* second = screen->secondField();
    second->setFocus(Qt::MouseFocusReason);
    second->setText("Coffee");
    second->setCursorPosition(3);
    ASSERT_TRUE(screen->setupView()->currentLayout().wide);
    resizeTo(600, 800);
    ASSERT_FALSE(screen->setupView()->currentLayout().wide);
    QApplication::processEvents();
    EXPECT_EQ(focused(), second);
    EXPECT_FALSE(second->hasSelectedText());
    QTest::keyClicks(second, "-");
    EXPECT_EQ(second->text(), "Cof-fee");
}

// The winner view takes the focus on its play-again button. Keys and clicks within
// PressGuard::kDefaultDelay change nothing: no phase change, no navigation, no share sheet.
TEST_F(DuelKeyboardTest, TheWinnerViewTakesTheFocusAndIgnoresTheFirstPresses) {
    DuelScreen* screen = open();
    screen->startDuel();
    screen->gameView()->rallyForTesting().setPuck(0.5, 0.979, 0, 1.0);
    clock.advance(DuelGameView::kFrameMs);
    ASSERT_EQ(screen->phase(), DuelScreen::Phase::winner);
    DuelWinnerView* winner = screen->winnerView();
    EXPECT_EQ(focused(), winner->playAgainButton());

    // Taps and keys of the rally's last moments land on the result buttons: nothing happens.
    QTest::keyClick(focused(), Qt::Key_Return);
    QTest::keyClick(focused(), Qt::Key_Space);
    EXPECT_EQ(focused(), winner->playAgainButton());
    QTest::mouseClick(winner->playAgainButton(), Qt::LeftButton);
    QTest::mouseClick(winner->backButton(), Qt::LeftButton);
    QTest::mouseClick(winner->shareButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(screen->phase(), DuelScreen::Phase::winner);
    EXPECT_EQ(navigator->currentRoute(), screen);
    EXPECT_TRUE(sheet.texts.isEmpty());

    // Once the guard delay has passed, a click on play again returns to setup with the focus on
    // the first name.
    clock.advance(PressGuard::kDefaultDelay.count());
    QTest::mouseClick(winner->playAgainButton(), Qt::LeftButton);
    EXPECT_EQ(screen->phase(), DuelScreen::Phase::setup);
    QApplication::processEvents();
    EXPECT_EQ(focused(), screen->firstField()) << "PLAY AGAIN hands the keyboard to the names";
}

// Only a close during the game reports an abandon, with "duel" as the first parameter and "game"
// as the stage.
TEST_F(DuelScreenTest, ClosingMidGameIsAbandonedOnlyThere) {
    const struct {
        DuelScreen::Phase closeIn;
        std::size_t abandoned;
    } cases[] = {{DuelScreen::Phase::setup, 0},
                 {DuelScreen::Phase::game, 1},
                 {DuelScreen::Phase::winner, 0}};
    for (const auto& c : cases) {
        sink.events.clear();
        DuelScreen* screen = open();
        if (c.closeIn != DuelScreen::Phase::setup)
            screen->startDuel();
        if (c.closeIn == DuelScreen::Phase::winner) {
            screen->gameView()->rallyForTesting().setPuck(0.5, 0.979, 0, 1.0);
            clock.advance(DuelGameView::kFrameMs);
        }
        ASSERT_EQ(screen->phase(), c.closeIn);
        closeAndWait(screen);
        const auto abandoned = sink.named("decision_abandoned");
        ASSERT_EQ(abandoned.size(), c.abandoned);
        if (!abandoned.empty()) {
            EXPECT_EQ(abandoned[0].params[0].second, AnalyticsEvent::Value(QString("duel")));
            EXPECT_EQ(abandoned[0].params[2].second, AnalyticsEvent::Value(QString("game")));
        }
    }
}

// The game-over callback deletes the view while it is reporting. The report must come once, even
// though four frames are advanced, and no timer of the deleted view may remain.
TEST_F(DuelScreenTest, GameOverCallbackMayDeleteTheView) {
    QPointer<DuelGameView> view;
    int reports = 0;
    // The callback's flag is true because the bottom goal is the first option's win.
    view = new DuelGameView("A", "B", clock, clock, audio, 9, [&](bool first, int, double) {
        ++reports;
        EXPECT_TRUE(first);
        delete view.data();  // the screen's worst case: dropping the game at once
    });
    view->resize(400, 800);
    view->rallyForTesting().setPuck(0.5, 0.979, 0, 1.0);
    clock.advance(DuelGameView::kFrameMs * 4);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(view.isNull());
    clock.advance(1000);  // no frame of the deleted view is left behind
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

// With an 800-pixel-high view, touches at 370 and 430 (0.4625 and 0.5375) lie on either side of
// the puck at 0.5, so A and B both strike in one event.
TEST_F(DuelScreenTest, TwoPointersStrikeAtOnceAndTheFrameTakesNothing) {
    DuelGameView view("Left", "Right", clock, clock, audio, 4, {});
    view.resize(400, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, test::kHangMs));
    view.rallyForTesting().setPuck(0.5, 0.5, 0, 0);

    // The test owns the device it registers; deleting it takes it off the registry.
    const std::unique_ptr<QPointingDevice> touch(QTest::createTouchDevice());
    QTest::touchEvent(&view, touch.get()).press(0, QPoint(200, 370)).press(1, QPoint(200, 430));
    QTest::touchEvent(&view, touch.get()).release(0, QPoint(200, 370)).release(1, QPoint(200, 430));
    EXPECT_EQ(view.rally().hits(), 2);  // A from the top half and B from the bottom, together

    // With a mouse both halves strike; rails and goal bars strike nothing.
    view.rallyForTesting().setPuck(0.5, 0.5, 0, 0);
    // The 400 ms wait clears both sides' strike wait before the mouse clicks, one from each half,
    // bring the hits to 4.
    clock.advance(400);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(200, 380));
    view.rallyForTesting().setPuck(0.5, 0.5, 0, 0);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(200, 420));
    EXPECT_EQ(view.rally().hits(), 4);
    clock.advance(400);
    view.rallyForTesting().setPuck(0.06, 0.5, 0, 0);
    // Even with the puck right next to them, taps on the side rail or a goal bar count as nothing.
    EXPECT_EQ(view.pointerDown(QPointF(10, 400)), DuelTapResult::ignored);  // side rail
    view.rallyForTesting().setPuck(0.5, 0.03, 0, 0);
    EXPECT_EQ(view.pointerDown(QPointF(200, 5)), DuelTapResult::ignored);  // goal bar
    EXPECT_EQ(view.rally().hits(), 4);
}

TEST_F(DuelScreenTest, BannersAndLabelsFollowTheRally) {
    // Names are shown as given: the Hebrew text and the markup-like second name appear unchanged
    // in the banners.
    DuelGameView view(QString::fromUtf8("שלום"), "<b>x</b>", clock, clock, audio, 4, {});
    view.resize(400, 800);
    EXPECT_EQ(view.rallyLabel(), "SERVE");
    view.rallyForTesting().setPuck(0.5, 0.5, 0, 0);
    // x 351 is far from the puck at the centre, and y 100 is in A's half, so A misses and its
    // banner shows STUNNED for 600 ms.
    EXPECT_EQ(view.pointerDown(QPointF(390 * 0.9, 100)), DuelTapResult::miss);
    EXPECT_EQ(view.bannerText(DuelSide::a), QString::fromUtf8("שלום · STUNNED"));
    EXPECT_EQ(view.bannerText(DuelSide::b), "<b>x</b>");
    clock.advance(600);
    EXPECT_EQ(view.bannerText(DuelSide::a), QString::fromUtf8("שלום"));
    // A tap at 380 in A's half strikes, and the label changes from SERVE to a rally count.
    view.pointerDown(QPointF(200, 380));
    EXPECT_EQ(view.rallyLabel(), "RALLY 1");
}

// Each row maps width, height, scale and keyboard to the expected Layout, whose first member is
// the wide flag. At scale 1 a width of 760 is wide and 759 is not, and a shown keyboard cancels
// wide even at 1280 by 664.
TEST(DuelSetupLayout, FollowsTheSpace) {
    const struct {
        double w, h, scale;
        bool keyboard;
        DuelSetupView::Layout expected;
    } cases[] = {
        {1280, 664, 1.0, false, {true, false, false}}, {760, 640, 1.0, false, {true, false, false}},
        {759, 500, 1.0, false, {false, true, false}},  {1280, 664, 1.0, true, {false, true, true}},
        {500, 900, 1.0, false, {false, false, false}}, {410, 900, 1.0, false, {false, true, false}},
        {500, 900, 1.2, false, {false, true, false}},  {500, 590, 1.25, false, {false, true, true}},
        {500, 420, 1.0, false, {false, true, true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DuelSetupView::layoutFor(c.w, c.h, c.scale, c.keyboard), c.expected)
            << c.w << "x" << c.h << " s" << c.scale;
    }
}

}  // namespace
}  // namespace vaylo
