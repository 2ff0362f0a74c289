#include "app/screens/games/rizoz_azaz/quest_roll_screen.h"
#include "app/screens/games/rizoz_azaz/quest_views.h"
#include "app/widgets/quest3d/quest_roll3d_stage.h"
#include "app/widgets/roll_result_toast.h"
#include "tests/dice_screens/fake_dice_stage.h"
#include "tests/games/games_fixture.h"
#include "tests/quest_screen/scripted_quest_options.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/wait.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace vaylo {
namespace {

using quest::DicePanel;
using test::FakeDiceStage;

const QuestApproach& approachById(const std::string& id) {
    for (const QuestApproach& a : questApproaches())
        if (a.id == id)
            return a;
    throw std::logic_error("no approach " + id);
}

class QuestScreenTest : public ::testing::Test, public test::GameFixture {
protected:
    std::unique_ptr<QuestRollScreen> makeScreen(QSize size = {430, 860}) {
        auto screen = std::make_unique<QuestRollScreen>(services, test::scriptedQuestOptions());
        screen->resize(size);
        screen->show();
        flush();
        return screen;
    }

    static void flush() {
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    }

    static FakeDiceStage* stageOf(QuestRollScreen& screen) {
        DicePanel* panel = screen.dicePanel();
        return panel ? dynamic_cast<FakeDiceStage*>(panel->stageView()) : nullptr;
    }

    // Starts a run with `approach` and a dice panel that has reported ready.
    void begin(QuestRollScreen& screen, const std::string& approach) {
        screen.start();
        flush();
        ready(screen);
        screen.selectApproach(approachById(approach));
    }

    void ready(QuestRollScreen& screen) {
        FakeDiceStage* stage = stageOf(screen);
        ASSERT_NE(stage, nullptr);
        stage->setReady(true);
        settle();
    }

    // One turn through the panel: the hero's face, the 180 ms pause, the foe's threat.
    void turn(QuestRollScreen& screen, int heroFace, int threat) {
        ASSERT_TRUE(screen.canRoll());
        screen.dicePanel()->tap();
        settle();
        ASSERT_TRUE(screen.rolling());
        stageOf(screen)->reveal({heroFace});
        settle();
        advance(QuestRollScreen::kThreatDelayMs);
        stageOf(screen)->reveal({threat});
        settle();
    }

    // Turns until the run ends, opening each next room after its foe's defeat.
    void play(QuestRollScreen& screen, int heroFace, int threat, int maxTurns = 60) {
        for (int i = 0; i < maxTurns && screen.phase() == QuestRollScreen::Phase::running; ++i) {
            if (screen.advancingRoom()) {
                advance(QuestRollScreen::kDefeatSettleMs);
                flush();
                ready(screen);
                continue;
            }
            turn(screen, heroFace, threat);
        }
    }
};

TEST_F(QuestScreenTest, AWholeQuestIsWonOrLostAndRecordedOnce) {
    struct Case {
        const char* approach;
        int heroFace;
        int threat;
        bool won;
        QString title;
        int renown;
    };
    // Perfect dare strikes clear rooms 1-4 in one turn and the Crown Door in two (renown
    // 2+3+3+4+5 for the rooms, 2 per natural 20). A dull wonder against sixes loses room 1.
    for (const Case& c : {Case{"dare", 20, 1, true, "Mythic Clear", 29},
                          Case{"wonder", 4, 6, false, "Forced Retreat", 0}}) {
        SCOPED_TRACE(c.approach);
        sink.events.clear();
        sounds.log.clear();
        auto screen = makeScreen();
        begin(*screen, c.approach);
        clock.advance(5000);
        play(*screen, c.heroFace, c.threat);

        ASSERT_EQ(screen->phase(), QuestRollScreen::Phase::complete);
        EXPECT_EQ(screen->won(), c.won);
        EXPECT_EQ(screen->resultTitle(), c.title);
        EXPECT_EQ(screen->rules().renown(), c.renown);
        EXPECT_EQ(screen->rules().roomIndex(), c.won ? 4 : 0);
        EXPECT_EQ(screen->phaseViewKey(), "complete");
        EXPECT_EQ(screen->lastRolls().size(), 5u);
        EXPECT_EQ(screen->battleMoment(), c.won ? "hero_victory" : "hero_defeat");

        EXPECT_EQ(sink.count("decision_started"), 1);
        EXPECT_EQ(sink.count("decision_completed"), 1);
        EXPECT_EQ(sink.count("decision_abandoned"), 0);
        EXPECT_EQ(sink.last("decision_completed", "decision_type"),
                  AnalyticsEvent::Value(QStringLiteral("quest_roll")));
        EXPECT_GE(std::get<qint64>(sink.last("decision_completed", "time_ms")), 5000);
        EXPECT_EQ(playedCount(c.won ? "gridlet_complete_bloom" : "duel-hit") > 0, true);

        const auto entries = historyEntries();
        ASSERT_EQ(entries.size(), c.won ? 1u : 2u);  // one entry per finished run, newest first
        const auto& entry = entries.front();
        EXPECT_EQ(entry["type"], "quest_roll");
        EXPECT_EQ(entry["result"],
                  QStringLiteral("%1 - %2 renown").arg(c.title).arg(c.renown).toStdString());
        const QuestCounters& k = screen->rules().counters();
        EXPECT_EQ(entry["options"],
                  nlohmann::ordered_json::array({"Lantern Warden", "HP " + std::to_string(k.hp),
                                                 "Supplies " + std::to_string(k.supplies),
                                                 "Spark " + std::to_string(k.spark),
                                                 "Clues " + std::to_string(k.clues)}));
        // Closing a finished run records no abandonment.
        screen.reset();
        settle();
        EXPECT_EQ(sink.count("decision_abandoned"), 0);
    }
}

// The cleared foe plays its defeat in its own room; the next room opens at rest, with a panel
// that waits for its stage again.
TEST_F(QuestScreenTest, TheOldFoeFallsBeforeTheNextRoomOpensAtIdle) {
    auto screen = makeScreen();
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get(), test::kHangMs));
    begin(*screen, "dare");
    screen->dicePanel()->setFocus(Qt::TabFocusReason);
    turn(*screen, 20, 1);

    EXPECT_TRUE(screen->advancingRoom());
    EXPECT_EQ(screen->rules().roomIndex(), 1);
    EXPECT_EQ(screen->shownRoomIndex(), 0);
    EXPECT_EQ(screen->battleMoment(), "villain_defeat");
    const auto& inputs = screen->battleCard()->stage()->inputs();
    EXPECT_EQ(inputs.moment, "villain_defeat");
    EXPECT_EQ(inputs.villain.name, "Key Imp");
    EXPECT_EQ(screen->battleCard()->state().enemyHp, 0);
    EXPECT_EQ(screen->questMap()->state().roomIndex, 0);
    EXPECT_FALSE(screen->canRoll());
    EXPECT_FALSE(screen->dicePanel()->acceptsTaps());
    const int serial = screen->battleMomentSerial();

    advance(QuestRollScreen::kDefeatSettleMs - 1);
    EXPECT_EQ(screen->shownRoomIndex(), 0);
    advance(1);
    flush();
    EXPECT_FALSE(screen->advancingRoom());
    EXPECT_EQ(screen->phaseViewKey(), "run-1");
    EXPECT_EQ(screen->battleMoment(), "idle");
    EXPECT_EQ(screen->battleMomentSerial(), serial + 1);
    EXPECT_EQ(screen->battleCard()->stage()->inputs().moment, "idle");
    EXPECT_EQ(screen->battleCard()->stage()->inputs().villain.name, "Mirror Shade");
    EXPECT_EQ(screen->status(), "Room 2: Mirror Shade.");
    // The new foe has rolled nothing: the line names the room, not the old roll under a new name.
    EXPECT_EQ(screen->dicePanel()->statusText(), "Room 2: Mirror Shade.");
    EXPECT_EQ(screen->rules().turn(), 1);
    EXPECT_EQ(screen->questMap()->state().roomIndex, 1);
    EXPECT_FALSE(screen->stageReady());
    EXPECT_FALSE(screen->canRoll());
    ready(*screen);
    EXPECT_TRUE(screen->canRoll());
    // The keyboard player's focus moved to the new room's die: Enter rolls at once.
    ASSERT_TRUE(screen->dicePanel()->hasFocus());
    QTest::keyClick(screen->dicePanel(), Qt::Key_Return);
    EXPECT_TRUE(screen->rolling());
}

// Pushed through a navigator as the hub does: the page opens with the focus, Enter starts, and
// on the run view Tab goes round the controls only (the die, its view reset, back, leave and
// the four approaches), never to the page or its scroll area; Escape leaves from any of them.
TEST_F(QuestScreenTest, KeyboardRoundOfTheRunViewAndEscapeLeaves) {
    test::NavigatorWindow nav;
    nav.window->resize(1280, 720);
    nav.navigator->setGeometry(0, 0, 1280, 720);
    nav.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(nav.window.get(), test::kHangMs));
    QPointer<QuestRollScreen> screen = new QuestRollScreen(services, test::scriptedQuestOptions());
    auto route = nav.navigator->push(screen);
    flush();
    ASSERT_TRUE(screen->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    flush();
    ASSERT_EQ(screen->phase(), QuestRollScreen::Phase::running);
    ready(*screen);
    ASSERT_TRUE(screen->dicePanel()->hasFocus());

    std::vector<QWidget*> stops;
    for (int i = 0; i < 12 && stops.size() < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_NE(focused, screen.data());
        EXPECT_EQ(qobject_cast<QScrollArea*>(focused), nullptr);
        EXPECT_TRUE(focused->isVisible());
        stops.push_back(focused);
        if (focused == screen->dicePanel())
            break;
    }
    EXPECT_EQ(stops.size(), 8u) << "the die comes round after its seven fellow controls";
    EXPECT_EQ(stops.back(), screen->dicePanel());

    stops.at(4)->setFocus(Qt::TabFocusReason);  // an approach card
    QTest::keyClick(stops.at(4), Qt::Key_Escape);
    EXPECT_TRUE(nav.waitForDepth(1));
}

// The setup and the finished run scroll only when they must; Tab goes round their controls and
// stops at the page's scroll area only while it can scroll (never a ring around a page that fits).
TEST_F(QuestScreenTest, TabRoundsOfTheSetupAndTheFinishedRunSkipTheScrollArea) {
    test::NavigatorWindow nav;
    nav.window->resize(400, 560);
    nav.navigator->setGeometry(0, 0, 400, 560);
    nav.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(nav.window.get(), test::kHangMs));
    QPointer<QuestRollScreen> screen = new QuestRollScreen(services, test::scriptedQuestOptions());
    auto route = nav.navigator->push(screen);
    flush();
    const auto tabRound = [&] {
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            if (auto* area = qobject_cast<QAbstractScrollArea*>(focused)) {
                EXPECT_GT(area->verticalScrollBar()->maximum(), 0)
                    << "stop " << i << " is a scroll area with nothing to scroll";
            }
        }
    };
    {
        SCOPED_TRACE("setup");
        tabRound();
    }
    begin(*screen, "dare");
    play(*screen, 20, 1);
    ASSERT_EQ(screen->phase(), QuestRollScreen::Phase::complete);
    settle();
    {
        SCOPED_TRACE("complete");
        tabRound();
    }
}

// A low battle stage (the smallest window, a phone-like column) has no room over the actors'
// heads: the name and HP labels go over the HP bars; on a tall landscape stage they stay on it.
TEST_F(QuestScreenTest, LabelsLeaveALowStage) {
    for (const auto& [size, over] :
         {std::pair{QSize(360, 560), false}, {QSize(430, 860), false}, {QSize(1280, 720), true}}) {
        SCOPED_TRACE(size.width());
        auto screen = makeScreen(size);
        screen->start();
        flush();
        quest::BattleCard* card = screen->battleCard();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->labelsOverStage(), over) << card->stageRect().height();
    }
}

TEST_F(QuestScreenTest, MomentsToastsAndStatusOfATurn) {
    auto screen = makeScreen();
    screen->start();
    flush();
    EXPECT_EQ(screen->dicePanel()->statusText(), "Tap the die to face the Key Imp.");
    ready(*screen);
    screen->selectApproach(approachById("clash"));
    EXPECT_EQ(screen->status(), "Clash uses D8. Tap the die.");
    EXPECT_EQ(screen->dieSides(), 8);
    const auto landed = [&]() -> std::pair<int, QString> {
        const auto l = screen->dicePanel()->landed();
        return l ? std::pair(l->value, l->thrower) : std::pair(0, QString());
    };
    EXPECT_EQ(landed(), std::pair(0, QString()));

    screen->dicePanel()->tap();
    settle();
    EXPECT_EQ(screen->battleMoment(), "hero_attack");
    EXPECT_EQ(screen->dicePanel()->statusText(), "Lantern Warden rolls D8.");
    EXPECT_EQ(screen->dicePanel()->accessibleName(), "Rolling Rizoz Azaz die");
    for (auto* card : screen->approachCards())
        EXPECT_TRUE(card->isInert());
    screen->selectApproach(approachById("dare"));  // refused while rolling
    EXPECT_EQ(screen->rules().approach().id, "clash");
    const std::size_t rolls = stageOf(*screen)->rolls.size();
    screen->dicePanel()->tap();  // a second tap starts nothing
    settle();
    EXPECT_EQ(stageOf(*screen)->rolls.size(), rolls);

    // A d8 of 1: the clash glances off for 3; a threat 6 of d6 hits for 2 in room 1.
    stageOf(*screen)->reveal({1});
    settle();
    EXPECT_EQ(screen->toastText(), QString("You rolled 1"));
    EXPECT_TRUE(screen->toastFromPlayer());
    // The panel's toast shows it, laid out with room for its capsule (it was laid out empty).
    const RollResultToast* toast = screen->dicePanel()->toast();
    EXPECT_EQ(toast->currentKey(), "You rolled 1");
    EXPECT_TRUE(toast->isVisible());
    EXPECT_GE(toast->height(), toast->sizeHint().height());
    EXPECT_GT(toast->height(), 0);
    EXPECT_EQ(screen->battleMoment(), "villain_attack");
    EXPECT_EQ(screen->dieSides(), 6);
    // The hero's d8 is swapped for the foe's d6 at once: its value stays readable as a label.
    EXPECT_EQ(landed(), std::pair(1, QString("You")));
    EXPECT_FALSE(screen->dicePanel()->landedBadge().isEmpty());
    EXPECT_EQ(screen->dicePanel()->statusText(),
              QString::fromUtf8("You rolled 1  •  Key Imp rolling…"));
    advance(QuestRollScreen::kThreatDelayMs);
    ASSERT_EQ(stageOf(*screen)->rolls.size(), rolls + 1);
    EXPECT_EQ(stageOf(*screen)->rolls.back().spec, DiceSpec::d6());
    stageOf(*screen)->reveal({6});
    settle();

    EXPECT_FALSE(screen->rolling());
    EXPECT_EQ(screen->toastText(), QString("Key Imp rolled 6"));
    EXPECT_FALSE(screen->toastFromPlayer());
    EXPECT_EQ(toast->currentKey(), "Key Imp rolled 6");
    EXPECT_GT(toast->height(), 0);
    EXPECT_EQ(screen->rules().enemyHp(), 4);
    EXPECT_EQ(screen->rules().hp(), 6);
    EXPECT_EQ(screen->dieSides(), 8);
    EXPECT_EQ(screen->dicePanel()->statusText(),
              QString::fromUtf8("You rolled 1  •  Key Imp rolled 6"));
    EXPECT_EQ(landed(), std::pair(6, QString("Key Imp")));
    EXPECT_EQ(screen->impactColor(), QColor::fromRgba(quest::kTealAccent));
    EXPECT_EQ(screen->impactSerial(), 2);  // the hit's deep orange, replaced by the teal one
    EXPECT_EQ(screen->battleMoment(), "villain_hit");
    advance(QuestRollScreen::kSequenceStepMs);
    EXPECT_EQ(screen->battleMoment(), "hero_hit");
    advance(QuestRollScreen::kSequenceSettleMs - 1);
    EXPECT_EQ(screen->battleMoment(), "hero_hit");
    advance(1);
    EXPECT_EQ(screen->battleMoment(), "idle");
    advance(QuestRollScreen::kToastMs);
    EXPECT_FALSE(screen->toastText().has_value());
    for (auto* card : screen->approachCards())
        EXPECT_FALSE(card->isInert());

    // A new approach: its die has not been thrown (only drawn silently for the result panel).
    screen->selectApproach(approachById("scout"));
    EXPECT_EQ(screen->dicePanel()->statusText(), "Scout uses D6. Tap the die.");
    EXPECT_EQ(landed(), std::pair(0, QString()));
    // A scout success guards the whole strike: "villain_hit" settles alone after 950 ms.
    turn(*screen, 4, 1);
    const auto& log = screen->rules().log();
    EXPECT_NE(std::find(log.begin(), log.end(), "Key Imp missed."), log.end());
    EXPECT_EQ(screen->battleMoment(), "villain_hit");
    advance(QuestRollScreen::kHitSettleMs);
    EXPECT_EQ(screen->battleMoment(), "idle");
}

// Every run has its serial: a roll that resumes after "Leave quest", or after a new run began,
// changes nothing.
TEST_F(QuestScreenTest, ARollOfAnEndedRunIsDropped) {
    enum class When { heroRollPending, threatPause, threatRollPending };
    for (When when : {When::heroRollPending, When::threatPause, When::threatRollPending}) {
        SCOPED_TRACE(int(when));
        sink.events.clear();
        auto screen = makeScreen();
        begin(*screen, "scout");
        screen->dicePanel()->tap();
        settle();
        QPointer<FakeDiceStage> oldStage = stageOf(*screen);
        if (when != When::heroRollPending) {
            oldStage->reveal({6});
            settle();
        }
        if (when == When::threatRollPending)
            advance(QuestRollScreen::kThreatDelayMs);

        screen->barButton()->click();  // "Leave quest"
        EXPECT_EQ(screen->phase(), QuestRollScreen::Phase::setup);
        screen->start();
        // The old stage may still be there for a moment: its throw lands in the new run.
        if (oldStage)
            oldStage->reveal({6});
        flush();
        advance(5000);

        EXPECT_EQ(screen->phase(), QuestRollScreen::Phase::running);
        EXPECT_FALSE(screen->rolling());
        EXPECT_TRUE(screen->lastRolls().empty());
        EXPECT_EQ(screen->rules().turn(), 1);
        EXPECT_EQ(screen->rules().enemyHp(), 7);
        EXPECT_EQ(screen->rules().log().size(), 1u);
        EXPECT_EQ(screen->status(), "Tap the die to face the Key Imp.");
        EXPECT_EQ(screen->battleMoment(), "idle");
        EXPECT_EQ(sink.count("decision_abandoned"), 0);
        EXPECT_TRUE(historyEntries().empty());
        // The new run rolls as usual.
        ready(*screen);
        turn(*screen, 6, 1);
        EXPECT_EQ(screen->rules().log().size() > 1, true);
    }
}

TEST_F(QuestScreenTest, AStageThatCannotRollFallsBackToPlainValues) {
    auto screen = makeScreen();
    begin(*screen, "clash");
    stageOf(*screen)->refuseAtCall = true;
    screen->dicePanel()->tap();
    settle();
    advance(QuestRollScreen::kThreatDelayMs);
    EXPECT_FALSE(screen->rolling());
    ASSERT_EQ(screen->lastRolls().size(), 5u);
    for (const auto& [key, value] : screen->lastRolls()) {
        const int sides = key == "threat" ? 6 : RizozAzazRules::sidesForDieLabel(key);
        EXPECT_GE(value, 1) << key;
        EXPECT_LE(value, sides) << key;
    }
}

TEST_F(QuestScreenTest, TapsAreRefusedUntilTheStageIsReadyAndOutsideARun) {
    auto screen = makeScreen();
    EXPECT_EQ(screen->phaseViewKey(), "setup-compact");  // below 880 high
    EXPECT_FALSE(screen->canRoll());
    screen->start();
    flush();
    EXPECT_FALSE(screen->dicePanel()->acceptsTaps());
    EXPECT_EQ(screen->dicePanel()->leftPillText(), "Loading dice");
    EXPECT_EQ(screen->dicePanel()->rightPillText(), "Waking");
    QTest::mouseClick(screen->dicePanel(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(screen->rolling());
    EXPECT_TRUE(stageOf(*screen)->rolls.empty());
    ready(*screen);
    EXPECT_EQ(screen->dicePanel()->leftPillText(), "DICE d6");
    QTest::keyClick(screen->dicePanel(), Qt::Key_Space);
    settle();
    EXPECT_TRUE(screen->rolling());
    EXPECT_EQ(stageOf(*screen)->rolls.size(), 1u);
}

TEST_F(QuestScreenTest, HeroesAndApproachesStayAcrossRuns) {
    auto screen = makeScreen();
    ASSERT_EQ(screen->heroCards().size(), 3u);
    EXPECT_TRUE(screen->heroCards()[0]->isSelectedHero());
    screen->heroCards()[2]->click();
    screen->heroCards()[2]->click();  // again: selected and logged again
    settle();
    EXPECT_EQ(screen->rules().hero().id, "spark");
    EXPECT_TRUE(screen->heroCards()[2]->isSelectedHero());
    EXPECT_FALSE(screen->heroCards()[0]->isSelectedHero());
    EXPECT_EQ(sink.count("cosmetic_selected"), 2);
    EXPECT_EQ(sink.last("cosmetic_selected", "cosmetic_id"),
              AnalyticsEvent::Value(QStringLiteral("spark")));

    begin(*screen, "wonder");
    EXPECT_EQ(screen->rules().spark(), 1);
    EXPECT_EQ(screen->battleCard()->stage()->inputs().hero.modelId, "spark_sage_v2");
    play(*screen, 4, 6);
    ASSERT_EQ(screen->phase(), QuestRollScreen::Phase::complete);
    screen->start();  // "Again"
    flush();
    EXPECT_EQ(screen->rules().hero().id, "spark");
    EXPECT_EQ(screen->rules().approach().id, "wonder");
    EXPECT_EQ(screen->dieSides(), 12);
    screen->reset();  // "Hero"
    flush();
    EXPECT_EQ(screen->phase(), QuestRollScreen::Phase::setup);
    EXPECT_TRUE(screen->heroCards()[2]->isSelectedHero());
}

TEST_F(QuestScreenTest, ReturnInTheSetupStartsTheQuestWithTheChosenHero) {
    auto screen = makeScreen();
    // Space on a hero card chooses it; Return, even from that card, starts the quest.
    const std::string chosen = screen->heroCards()[1]->hero().id;
    ASSERT_NE(chosen, screen->rules().hero().id);
    QTest::keyClick(screen->heroCards()[1], Qt::Key_Space);
    EXPECT_EQ(screen->phase(), QuestRollScreen::Phase::setup);
    QTest::keyClick(screen->heroCards()[1], Qt::Key_Return);
    flush();
    EXPECT_EQ(screen->phase(), QuestRollScreen::Phase::running);
    EXPECT_EQ(screen->rules().hero().id, chosen);
}

TEST_F(QuestScreenTest, ClosingMidRunRecordsTheRoomReached) {
    struct Case {
        int clearedRooms;  // -1: never started
        bool leave;
        QString stage;
    };
    for (const Case& c : {Case{2, false, "room_3"}, Case{0, false, "room_1"}, Case{-1, false, ""},
                          Case{1, true, ""}}) {
        SCOPED_TRACE(c.stage.toStdString());
        sink.events.clear();
        auto screen = makeScreen();
        if (c.clearedRooms >= 0) {
            begin(*screen, "dare");
            for (int i = 0; i < c.clearedRooms; ++i) {
                turn(*screen, 20, 1);
                advance(QuestRollScreen::kDefeatSettleMs);
                flush();
                ready(*screen);
            }
        }
        if (c.leave)
            screen->reset();
        screen.reset();
        settle();
        if (c.stage.isEmpty()) {
            EXPECT_EQ(sink.count("decision_abandoned"), 0);
        } else {
            EXPECT_EQ(sink.count("decision_abandoned"), 1);
            EXPECT_EQ(sink.last("decision_abandoned", "at_stage"), AnalyticsEvent::Value(c.stage));
        }
    }
}

// The stacked run view keeps the dice panel whole: inside the window, or reachable by scrolling
// when the sections' minimums exceed it. Wide, low windows get the landscape view.
TEST_F(QuestScreenTest, RunViewLayouts) {
    struct Case {
        QSize size;
        bool landscape;
    };
    for (const Case& c : {Case{{1280, 800}, true}, Case{{430, 860}, false}, Case{{360, 520}, false},
                          Case{{390, 600}, false}, Case{{800, 600}, false}}) {
        SCOPED_TRACE(
            QStringLiteral("%1x%2").arg(c.size.width()).arg(c.size.height()).toStdString());
        auto screen = makeScreen(c.size);
        screen->start();
        flush();
        EXPECT_EQ(screen->phaseViewKey(), c.landscape ? "run-landscape-0" : "run-0");
        QWidget* view = screen->phaseView();
        DicePanel* panel = screen->dicePanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_GE(panel->height(), 100);
        const QRect inView(panel->mapTo(view, QPoint(0, 0)), panel->size());
        auto* scroll = view->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        const int reach = view->height() + scroll->verticalScrollBar()->maximum();
        EXPECT_LE(inView.bottom(), reach);
        // The sections do not overlap the dice panel.
        EXPECT_FALSE(screen->battleCard()->geometry().intersects(panel->geometry()));
        for (auto* card : screen->approachCards())
            EXPECT_FALSE(card->geometry().intersects(panel->geometry()));
        // Switching the layout builds the run view afresh.
        if (c.landscape) {
            ready(*screen);
            screen->resize(500, 900);
            flush();
            EXPECT_EQ(screen->phaseViewKey(), "run-0");
            EXPECT_FALSE(screen->stageReady());
        }
    }
}

// The die is small in the panel: a landed value also shows as a label with a readable number,
// inside the panel and clear of the pills and the reset button, at every run layout.
TEST_F(QuestScreenTest, ALandedValueShowsAsALabelAtEveryRunSize) {
    for (const QSize size : {QSize(1280, 800), QSize(1280, 720), QSize(430, 860), QSize(360, 520),
                             QSize(390, 600), QSize(800, 600)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        auto screen = makeScreen(size);
        begin(*screen, "clash");
        DicePanel* panel = screen->dicePanel();
        EXPECT_TRUE(panel->landedBadge().isEmpty());
        panel->tap();
        settle();
        stageOf(*screen)->reveal({7});
        settle();
        const QRectF badge = panel->landedBadge();
        EXPECT_GE(badge.height(), 34);
        EXPECT_TRUE(QRectF(panel->rect()).contains(badge));
        EXPECT_GE(badge.top(), 36 + 4);  // below the pills
        EXPECT_FALSE(badge.intersects(QRectF(panel->resetButton()->geometry())));
    }
}

}  // namespace
}  // namespace vaylo
