#include "app/screens/games/dazod_avuzod/lucky_ladder_race_screen.h"
#include "app/screens/games/dazod_avuzod/race_views.h"
#include "app/widgets/confetti_emitter.h"
#include "app/widgets/roll_result_toast.h"
#include "app/widgets/share_result_button.h"
#include "games_fixture.h"
#include "tests/support/manual_frames.h"
#include "tests/support/wait.h"
#include "toolkit/base/one_shot_event.h"
#include "toolkit/ui/reduced_motion.h"

#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

#include "toolkit/core/debug_log.h"

namespace vaylo {
namespace {

// What a scripted die saw; outlives the die (the screen owns and deletes it).
struct DieScript {
    std::deque<int> faces;         // a throw takes the next face; an empty script fails the throw
    std::function<int()> faceFor;  // when set, gives every face instead
    std::vector<GestureStrength> gestures;
    int attempts = 0;
    bool ready = true;
    int rollMs = 300;
    int pickups = 0;
    int cancels = 0;
    int releases = 0;
};

class ScriptedDie final : public QWidget, public RaceDie {
public:
    ScriptedDie(DieScript& script, Scheduler& scheduler, QWidget* parent)
        : QWidget(parent), m_script(script), m_scheduler(scheduler) {}
    ~ScriptedDie() override { *m_alive = false; }

    QWidget* view() override { return this; }
    bool isReady() const override { return m_script.ready; }
    QCoro::Task<int> roll(GestureStrength gesture, bool) override {
        ++m_script.attempts;
        m_script.gestures.push_back(gesture);
        if (!m_script.ready)
            throw std::runtime_error("3D dice are still loading");
        if (!m_script.faceFor && m_script.faces.empty())
            throw std::runtime_error("scripted failure");
        int face = 0;
        if (m_script.faceFor) {
            face = m_script.faceFor();
        } else {
            face = m_script.faces.front();
            m_script.faces.pop_front();
        }
        const std::shared_ptr<bool> alive = m_alive;
        co_await sleepFor(m_scheduler, m_script.rollMs);
        if (!*alive)
            throw std::runtime_error("3D dice disposed during roll");
        if (onImpact)
            onImpact(30);
        co_return face;
    }
    void beginPickup(QPointF) override { ++m_script.pickups; }
    void movePickup(QPointF) override {}
    void releasePickupForRoll() override { ++m_script.releases; }
    void cancelPickup() override { ++m_script.cancels; }
    void resetView() override {}

private:
    DieScript& m_script;
    Scheduler& m_scheduler;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// A die that behaves as the stage does when it goes: the throw it still owes fails at once,
// inside its destructor (and so inside the screen's), not from the event loop.
class FailOnDisposeDie final : public QWidget, public RaceDie {
public:
    explicit FailOnDisposeDie(QWidget* parent) : QWidget(parent) {}
    ~FailOnDisposeDie() override {
        if (auto pending = std::exchange(m_pending, nullptr))
            pending->set();
    }

    QWidget* view() override { return this; }
    bool isReady() const override { return true; }
    QCoro::Task<int> roll(GestureStrength, bool) override {
        ++attempts;
        auto pending = std::make_shared<OneShotEvent>();
        m_pending = pending;
        if (failFirst && attempts == 1)
            throw std::runtime_error("scripted failure");
        co_await *pending;
        throw std::runtime_error("3D dice disposed during roll");
    }
    void beginPickup(QPointF) override {}
    void movePickup(QPointF) override {}
    void releasePickupForRoll() override {}
    void cancelPickup() override {}
    void resetView() override {}

    bool failFirst = false;
    int attempts = 0;

private:
    std::shared_ptr<OneShotEvent> m_pending;
};

class RaceTest : public ::testing::Test, public test::GameFixture {
protected:
    std::unique_ptr<LuckyLadderRaceScreen> makeScreen(std::uint64_t seed = 21) {
        auto screen = std::make_unique<LuckyLadderRaceScreen>(
            services,
            [this](QWidget* parent) {
                return std::make_unique<ScriptedDie>(script, clock, parent);
            },
            seed);
        screen->resize(430, 860);
        screen->show();
        settle();
        return screen;
    }

    // Taps the die for rounds until the race ends (or `rounds` run out), each round played
    // through in virtual time.
    void race(LuckyLadderRaceScreen& screen, int rounds = 40) {
        for (int i = 0; i < rounds && !screen.race().finished(); ++i) {
            screen.handleDieTap();
            advance(20000);
        }
    }

    DieScript script;
};

TEST_F(RaceTest, TheRacerWithTheBetterDiceWinsAWholeRace) {
    struct Case {
        int playerFace;
        int fateFace;
        const char* winner;
    };
    // Fives climb 5, 10 (snared), 13, 18 (momentum), 23, 24 past every swap and mystery rung;
    // ones only ever slip back to the start.
    for (const Case& c : {Case{5, 1, "You"}, Case{1, 5, "Fate"}}) {
        SCOPED_TRACE(c.winner);
        sink.events.clear();
        sounds.log.clear();
        std::unique_ptr<LuckyLadderRaceScreen> screen;
        script.faceFor = [&] {
            return screen->race().turn() == RaceActor::player ? c.playerFace : c.fateFace;
        };
        screen = makeScreen();
        race(*screen);
        ASSERT_TRUE(screen->race().finished());
        EXPECT_EQ(*screen->race().winner(), c.winner);
        EXPECT_FALSE(screen->race().rolling());
        EXPECT_TRUE(screen->shareButton()->isVisible());
        EXPECT_EQ(sink.count("decision_completed"), 1);
        const bool youWon = std::string(c.winner) == "You";
        EXPECT_EQ(playedCount("gridlet_complete_bloom"), youWon ? 1 : 0);
        EXPECT_EQ(playedCount("duel-hit"), youWon ? 0 : 1);
        EXPECT_EQ(screen->dieAreaLabel(), QStringLiteral("Start a new Dazod Avuzod race"));
        EXPECT_TRUE(screen->statusPanel()->shownLines()[0].startsWith(QString(c.winner)));
        EXPECT_EQ(screen->statusPanel()->panelColor(),
                  youWon ? QColor(0xFFFFC107) : QColor(0xFFFF4081));

        const auto entries = historyEntries();
        ASSERT_FALSE(entries.empty());
        const auto& entry = entries.front();
        EXPECT_EQ(entry["type"], "lucky_ladder");
        const std::string prize = screen->race().prize().value();
        EXPECT_EQ(entry["result"], youWon ? prize : "Fate claimed " + prize);
        EXPECT_EQ(entry["options"][2],
                  "Your rolls " + std::to_string(screen->race().rolls(RaceActor::player)));

        // A tap after the finish starts a new race; leaving a finished race logs nothing, a
        // started one logs its abandonment.
        screen->handleDieTap();
        EXPECT_FALSE(screen->race().finished());
        EXPECT_FALSE(screen->shareButton()->isVisible());
        screen.reset();
        EXPECT_EQ(sink.count("decision_abandoned"), 1);
        script.faceFor = {};
    }
}

TEST_F(RaceTest, APressThatNeverMovesThrowsTheTapAndADragThrowsWhatWasDragged) {
    auto screen = makeScreen();
    script.faces = {3, 2, 4, 2};
    screen->diePointerDown(1, {150, 90}, 1000, true);
    EXPECT_TRUE(screen->isHolding());
    EXPECT_EQ(screen->launchBadgeText(), QStringLiteral("POWER 18"));
    screen->diePointerMove(1, {153, 92}, 1040);  // within 8 px
    screen->diePointerUp(1, {153, 92}, 1080);
    ASSERT_EQ(script.gestures.size(), 1u);
    EXPECT_EQ(script.gestures[0], LuckyLadderRaceScreen::tapGesture());
    advance(20000);

    // A quick drag upwards: its kind, tier and strength come from the drag, read before the
    // hold is cleared.
    screen->diePointerDown(1, {150, 150}, 2000, true);
    for (int i = 1; i <= 6; ++i)
        screen->diePointerMove(1, {150.0, 150.0 - 18 * i}, 2000 + 10 * i);
    EXPECT_TRUE(screen->isDragged());
    EXPECT_GT(screen->diePower(), 0.18);
    screen->diePointerUp(1, {150, 42}, 2070);
    ASSERT_EQ(script.gestures.size(), 3u);  // the tap round threw for Fate too
    const GestureStrength& flick = script.gestures[2];
    EXPECT_EQ(flick.kind, GestureKind::flick);
    EXPECT_GT(flick.strength, 0.68);
    EXPECT_EQ(flick.tier, GestureTier::hard);
    EXPECT_NEAR(flick.direction.x, 0.0, 1e-9);
    EXPECT_NEAR(flick.direction.y, -1.0, 1e-9);
    EXPECT_FALSE(screen->isHolding());
    advance(20000);

    // A slow drag that comes back to its press point: a drag, straight up.
    screen->diePointerDown(1, {150, 150}, 10000, true);
    screen->diePointerMove(1, {150, 170}, 10100);
    screen->diePointerMove(1, {150, 150}, 10600);
    screen->diePointerUp(1, {150, 150}, 10610);
    ASSERT_EQ(script.gestures.size(), 5u);
    EXPECT_EQ(script.gestures[4].kind, GestureKind::drag);
    EXPECT_EQ(script.gestures[4].direction, (GesturePoint{0.0, -1.0}));
    advance(20000);  // the round ends before the clock goes: no wait is left suspended
}

TEST_F(RaceTest, HoldingKeepsThePressSampleCancelsOnASecondPressAndIgnoresAfterTheFinish) {
    auto screen = makeScreen();
    screen->diePointerDown(1, {100, 100}, 0, true);
    for (int i = 1; i <= 40; ++i)
        screen->diePointerMove(1, {100.0 + i, 100}, i * 5);
    ASSERT_EQ(screen->dieSamples().size(), 32u);
    EXPECT_EQ(screen->dieSamples().front().position, (GesturePoint{100, 100}));
    EXPECT_EQ(screen->dieSamples().back().position, (GesturePoint{140, 100}));

    screen->diePointerDown(2, {50, 50}, 300, true);  // a second finger
    EXPECT_FALSE(screen->isHolding());
    EXPECT_EQ(script.cancels, 1);
    screen->diePointerUp(1, {140, 100}, 320);
    EXPECT_TRUE(script.gestures.empty());

    // Finish a race, then a press and release starts a new one and throws nothing.
    script.faceFor = [&] { return screen->race().turn() == RaceActor::player ? 5 : 1; };
    race(*screen);
    script.faceFor = {};
    ASSERT_TRUE(screen->race().finished());
    const auto thrown = script.gestures.size();
    const int pickups = script.pickups;
    screen->diePointerDown(1, {20, 20}, 90000, true);
    EXPECT_FALSE(screen->isHolding());
    screen->diePointerUp(1, {20, 20}, 90010);
    EXPECT_FALSE(screen->race().finished());
    EXPECT_EQ(script.gestures.size(), thrown);
    EXPECT_EQ(script.pickups, pickups);
}

TEST_F(RaceTest, AFailedThrowIsRetriedOnceThenTheRoundEndsWithARecoveryStatus) {
    auto screen = makeScreen();
    ScopedDebugLogCapture log;
    // First attempt fails, the retry after 90 ms succeeds.
    script.faces = {};
    screen->handleDieTap();
    EXPECT_EQ(script.attempts, 1);
    script.faces = {4, 2};
    advance(LuckyLadderRaceScreen::kRetryWaitMs - 1);
    EXPECT_EQ(script.attempts, 1);
    advance(1);
    EXPECT_EQ(script.attempts, 2);
    EXPECT_TRUE(log.contains("[LuckyLadder] die roll attempt 1 failed: scripted failure"));
    advance(20000);
    EXPECT_EQ(screen->race().rolls(RaceActor::player), 1);
    EXPECT_FALSE(screen->race().rolling());

    // Both attempts fail: the round ends with the stumble status; the next tap starts afresh.
    screen->handleDieTap();
    advance(20000);
    EXPECT_EQ(script.attempts, 5);
    EXPECT_EQ(screen->race().status(), LuckyLadderRaceScreen::kStumbledText.toStdString());
    EXPECT_FALSE(screen->race().rolling());
    EXPECT_TRUE(screen->newRaceButton()->isEnabled());

    // Not ready: a tap only charges; a press shows the charging status and holds nothing.
    script.ready = false;
    screen->die().onReadyChanged(false);
    screen->handleDieTap();
    EXPECT_EQ(script.attempts, 5);
    EXPECT_EQ(screen->race().status(), LuckyLadderRaceScreen::kChargingText.toStdString());
    screen->diePointerDown(1, {10, 10}, 0, true);
    EXPECT_FALSE(screen->isHolding());
    EXPECT_EQ(screen->launchBadgeText(), QStringLiteral("CHARGING"));
}

TEST_F(RaceTest, ClosingThePageDuringTheRetryWaitRollsNothingMore) {
    auto screen = makeScreen();
    screen->handleDieTap();  // fails: the script is empty
    EXPECT_EQ(script.attempts, 1);
    script.faces = {5};
    screen.reset();
    advance(1000);
    EXPECT_EQ(script.attempts, 1);
    EXPECT_EQ(sink.count("decision_abandoned"), 1);
}

TEST_F(RaceTest, ClosingThePageWhileTheDieRollsEndsTheRoundQuietly) {
    // The die fails its pending throw from the screen's destructor; the round must not touch
    // the page after that, whichever attempt was in flight.
    struct Case {
        const char* name;
        bool failFirst;
        int advanceMs;
        int attempts;
    };
    for (const Case& c : {Case{"first attempt", false, 0, 1},
                          Case{"retried attempt", true, LuckyLadderRaceScreen::kRetryWaitMs, 2}}) {
        SCOPED_TRACE(c.name);
        sink.events.clear();
        FailOnDisposeDie* die = nullptr;
        auto screen = std::make_unique<LuckyLadderRaceScreen>(
            services,
            [&](QWidget* parent) {
                auto made = std::make_unique<FailOnDisposeDie>(parent);
                made->failFirst = c.failFirst;
                die = made.get();
                return made;
            },
            21);
        screen->resize(430, 860);
        screen->show();
        settle();
        ScopedDebugLogCapture log;
        screen->handleDieTap();
        advance(c.advanceMs);
        ASSERT_EQ(die->attempts, c.attempts);
        ASSERT_TRUE(screen->race().rolling());
        screen.reset();
        advance(1000);
        EXPECT_EQ(sink.count("decision_abandoned"), 1);
        EXPECT_TRUE(log.contains("failed: 3D dice disposed during roll"));
    }
}

TEST_F(RaceTest, LayoutFollowsThePageShape) {
    auto screen = makeScreen();
    struct Case {
        QSize page;
        bool wide;
        bool compact;
        bool beside;  // the board and the die area side by side in the one column
    };
    for (const Case& c :
         {Case{{430, 900}, false, false, false}, Case{{1280, 720}, false, true, false},
          Case{{1000, 520}, true, true, false}, Case{{400, 560}, false, true, true}}) {
        SCOPED_TRACE(c.page.width());
        screen->resize(c.page);
        settle();
        EXPECT_EQ(screen->isWide(), c.wide);
        EXPECT_EQ(screen->isCompact(), c.compact);
        if (!c.wide && !c.beside) {
            EXPECT_EQ(screen->dieArea()->height(), c.compact ? 170 : 210);
        }
        // The board stays square and inside its column; the markers sit on it.
        const double side = screen->board()->side();
        EXPECT_GT(side, 0);
        EXPECT_LE(side, 430);
        const QPointF marker = screen->board()->markerTarget(RaceActor::player);
        EXPECT_LE(marker.x(), side - 22);
        const QRect board(screen->board()->mapTo(screen.get(), QPoint(0, 0)),
                          screen->board()->size());
        const QRect die(screen->dieArea()->mapTo(screen.get(), QPoint(0, 0)),
                        screen->dieArea()->size());
        const QRect status(screen->statusPanel()->mapTo(screen.get(), QPoint(0, 0)),
                           screen->statusPanel()->size());
        if (c.wide || c.beside) {
            EXPECT_GT(die.x(), board.x());
        }
        if (c.beside) {
            // A short, narrow page: the board does not shrink to a thumbnail above the die
            // (about 120 px there); the die area keeps room for its badges and the 170 px
            // of height it had, and nothing overlaps.
            EXPECT_GE(side, 170);
            EXPECT_GE(die.width(), 190);
            EXPECT_GE(die.height(), 170);
            EXPECT_FALSE(die.intersects(board));
            EXPECT_LE(die.right(), screen->width());
            EXPECT_LT(std::max(board.bottom(), die.bottom()), status.top());
            EXPECT_LE(status.bottom(), screen->height());
        }
    }
}

// The roll toast ("You rolled 4") has a height once it has a text, and sits in the die area:
// beside the turn pill, or under it where the die area is narrow.
TEST_F(RaceTest, TheRollToastShowsInsideTheDieArea) {
    script.faceFor = [] { return 2; };
    auto screen = makeScreen();
    for (const QSize page : {QSize(1280, 720), QSize(400, 560)}) {
        SCOPED_TRACE(page.width());
        screen->resize(page);
        settle();
        screen->handleDieTap();
        RollResultToast* toast = screen->toast();
        for (int i = 0; i < 400 && toast->currentKey() == "empty-roll-result"; ++i)
            advance(50);
        ASSERT_NE(toast->currentKey(), "empty-roll-result");
        EXPECT_TRUE(toast->currentKey().contains(" rolled ")) << toast->currentKey().toStdString();
        EXPECT_GT(toast->height(), 2 * RollResultToast::kShadowMargin);
        EXPECT_TRUE(screen->dieArea()->rect().contains(toast->geometry()));
        EXPECT_TRUE(toast->isVisible());
        advance(20000);  // the round and its toast end
    }
}

// The win's confetti falls around the status panel, never over the message it celebrates: the
// panel's pixels while the pieces fly are those it shows once they are gone.
TEST_F(RaceTest, TheWinConfettiLeavesTheWinMessageClear) {
    test::ManualFrames frames;
    setReducedMotionOverride(false);
    const auto restore = qScopeGuard([] { setReducedMotionOverride(true); });
    std::unique_ptr<LuckyLadderRaceScreen> screen;
    script.faceFor = [&] { return screen->race().turn() == RaceActor::player ? 5 : 1; };
    screen = makeScreen();
    screen->resize(400, 560);
    settle();
    race(*screen);
    ASSERT_TRUE(screen->race().finished());
    ASSERT_TRUE(screen->confetti()->isRunning());
    const QRect panel(screen->statusPanel()->mapTo(screen.get(), QPoint(0, 0)),
                      screen->statusPanel()->size());
    // Pieces come down over the panel's place during the play.
    const auto piecesOverPanel = [&] {
        for (const auto& piece : screen->confetti()->simulation().pieces())
            if (panel.contains(screen->confetti()->mapTo(screen.get(), piece.position.toPoint())))
                return true;
        return false;
    };
    std::vector<QImage> during;
    for (int i = 0; i < 200 && screen->confetti()->isRunning(); ++i) {
        frames.advance(std::chrono::milliseconds(20));
        if (piecesOverPanel() && during.size() < 6)
            during.push_back(screen->grab(panel).toImage());
    }
    ASSERT_FALSE(during.empty()) << "no piece came over the panel's place";
    // Its play is a few seconds long: a minute of frames ends any.
    for (int i = 0; i < 60 && screen->confetti()->isRunning(); ++i)
        frames.advance(std::chrono::seconds(1));
    ASSERT_FALSE(screen->confetti()->isRunning());
    const QImage after = screen->grab(panel).toImage();
    for (const QImage& shot : during)
        EXPECT_EQ(shot, after) << "confetti drawn over the win message";
}

TEST_F(RaceTest, ImpactHapticsAreRateLimited) {
    setReducedMotionOverride(false);
    auto screen = makeScreen();
    setReducedMotionOverride(true);
    for (int i = 0; i < 6; ++i) {
        screen->onDieImpact(30);
        advance(50);
    }
    EXPECT_EQ(screen->impactHapticsGiven(), 2);  // at 0 and 150 ms: at least 120 ms apart
    for (int i = 0; i < 6; ++i) {
        screen->onDieImpact(30);
        advance(130);
    }
    EXPECT_EQ(screen->impactHapticsGiven(), 4);  // never more than four per throw
}

TEST(RaceBoardViews, DisplayOrderSnakesUpAndMarkersStayOnTheBoard) {
    const std::vector<int> order = raceDisplayOrder(25, 5);
    const std::vector<int> expected = {20, 21, 22, 23, 24, 19, 18, 17, 16, 15, 10, 11, 12,
                                       13, 14, 9,  8,  7,  6,  5,  0,  1,  2,  3,  4};
    EXPECT_EQ(order, expected);

    const double side = 300;
    const double cell = (side - 24) / 5;
    // Rung 24 is slot 4 (top right); rung 15 is slot 9 (right end of the second row).
    EXPECT_EQ(raceMarkerPosition(4, 5, side, 0),
              QPointF(4 * (cell + 6) + cell / 2 - 11, 0.72 * cell - 11));
    EXPECT_EQ(raceMarkerPosition(9, 5, side, 0).x(), raceMarkerPosition(4, 5, side, 0).x());
    // Both on rung 0 (slot 20): side by side, 9 either way.
    EXPECT_DOUBLE_EQ(
        raceMarkerPosition(20, 5, side, 9).x() - raceMarkerPosition(20, 5, side, -9).x(), 18);
    // Boards smaller than the marker keep it inside, at the corner.
    for (double tiny : {30.0, 22.0, 10.0, 0.0}) {
        for (int slot : {0, 4, 20, 24}) {
            const QPointF at = raceMarkerPosition(slot, 5, tiny, slot % 2 ? 9 : -9);
            EXPECT_GE(at.x(), 0);
            EXPECT_GE(at.y(), 0);
            EXPECT_LE(at.x(), std::max(0.0, tiny - 22));
            EXPECT_LE(at.y(), std::max(0.0, tiny - 22));
        }
    }
}

TEST(RaceBoardViews, BadgesCardsAndTheShieldRule) {
    struct Case {
        bool available, rolling, holding;
        RaceActor turn;
        double power;
        const char* text;
    };
    for (const Case& c : {Case{false, true, true, RaceActor::player, 0.5, "CHARGING"},
                          Case{true, true, true, RaceActor::player, 1.0, "POWER 100"},
                          Case{true, false, true, RaceActor::player, 0.18, "POWER 18"},
                          Case{true, true, false, RaceActor::player, 0.18, "YOU ROLL"},
                          Case{true, true, false, RaceActor::fate, 0.18, "FATE ROLLS"},
                          Case{true, false, false, RaceActor::fate, 0.18, "TAP / FLICK"}}) {
        EXPECT_EQ(dieLaunchBadgeText(c.available, c.rolling, c.turn, c.holding, c.power),
                  QString(c.text));
    }
    EXPECT_EQ(RaceHeader::iconsFor({7, 3, false, false}), QStringList{"shield"});
    EXPECT_EQ(RaceHeader::iconsFor({7, 1, true, true}), (QStringList{"shield", "double", "snare"}));

    // The shield card tells the rule the race applies: it never helps against the snare.
    const auto& cards = raceRuleCards();
    const auto shield = std::find_if(cards.begin(), cards.end(), [](const RaceRuleCard& c) {
        return c.effect == RaceTileEffect::shield;
    });
    ASSERT_NE(shield, cards.end());
    EXPECT_FALSE(shield->description.contains(QStringLiteral("snare"), Qt::CaseInsensitive));
    DazodAvuzodRules rules(SeededRandom(1));
    const RaceTileOutcome snared = rules.applyTile(10, 2, false, false);
    EXPECT_TRUE(snared.slowNext);
    EXPECT_EQ(snared.shields, 2);
}

}  // namespace
}  // namespace vaylo
