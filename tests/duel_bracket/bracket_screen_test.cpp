/*
 * Drives a BracketScreen built on the ToolFixture services and checks what it shows and reports.
 * The tests cover setup text and presets, paste and start refusals, and matches decided by card
 * taps, keys, advance() or a fate pick. Time passes only through the fixture clock, so delays and
 * durations are exact numbers. Results are read back through the screen's model, heading, cards
 * and map view, the analytics sink (decision_started, decision_completed, decision_abandoned),
 * played sounds and stored history. Each test opens its own screen with open(), and the keyboard
 * tests first make the window active so focus moves really happen.
 */
#include "app/screens/bracket/bracket_screen.h"
#include "app/screens/bracket/bracket_battle_card.h"
#include "app/screens/bracket/bracket_map_view.h"
#include "app/widgets/confetti_emitter.h"
#include "app/widgets/press_guard.h"
#include "app/widgets/share_result_button.h"
#include "tests/duel_bracket/tool_fixture.h"
#include "tests/support/wait.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QToolButton>

namespace vaylo {
namespace {

using test::ToolFixture;

class BracketScreenTest : public ToolFixture {
protected:
    // Passes the seed to the screen and pushes the screen before returning it, so every test
    // starts from a screen the fixture already shows; two screens opened with the same seed see
    // the same draw.
    BracketScreen* open(std::uint64_t seed = 1) {
        auto* screen = new BracketScreen(services, seed);
        push(screen);
        return screen;
    }
    // Splits the field's plain text on newlines only, so a choice list written with commas stays
    // one item here, and a trailing newline would add an empty last item.
    static QStringList lines(const BracketScreen* screen) {
        return screen->choicesField()->toPlainText().split('\n');
    }
    // Focusing and selecting everything first makes the insert replace the whole content, the way
    // a user's paste over a full selection does.
    static void type(BracketScreen* screen, const QString& text) {
        screen->choicesField()->setFocus();
        screen->choicesField()->selectAll();
        screen->choicesField()->insertPlainText(text);  // as typed or pasted by the user
    }
};

// Checks the default of eight foods, every line from the foods pool, and how preset sizes,
// presets, user edits and shuffling interact.
TEST_F(BracketScreenTest, OpensWithEightFoodsAndPresetsFollowTheSize) {
    BracketScreen* screen = open();
    EXPECT_EQ(screen->targetSize(), 8);
    EXPECT_EQ(screen->activePreset(), BracketPreset::foods);
    const QStringList& foods = bracketPresetPool(BracketPreset::foods);
    ASSERT_EQ(lines(screen).size(), 8);
    for (const QString& food : lines(screen))
        EXPECT_TRUE(foods.contains(food)) << food.toStdString();

    // With a preset active, changing the size redraws that many choices from the preset's pool.
    screen->setTargetSize(16);
    EXPECT_EQ(screen->parseOptions().size(), 16);
    // The selected size again draws a new sample.
    const QString before = screen->choicesField()->toPlainText();
    // Setting the size it already has must still draw again; the text comparison relies on this
    // seed giving a different sample.
    screen->setTargetSize(16);
    EXPECT_NE(screen->choicesField()->toPlainText(), before);

    screen->loadPreset(BracketPreset::party);
    EXPECT_EQ(screen->activePreset(), BracketPreset::party);
    EXPECT_TRUE(bracketPresetPool(BracketPreset::party).contains(lines(screen).first()));

    // A user's edit clears the preset: the next size keeps the text.
    screen->choicesField()->selectAll();
    // keyClicks sends real key events, so the screen treats this as a user edit rather than a
    // programmatic change.
    QTest::keyClicks(screen->choicesField(), "b, a, a");
    EXPECT_FALSE(screen->activePreset());
    // With no preset left, a size change keeps the user's text untouched instead of sampling.
    screen->setTargetSize(4);
    EXPECT_EQ(screen->choicesField()->toPlainText(), "b, a, a");
    // Shuffle without a preset rewrites the parsed choices one per line.
    screen->shuffleEntries();
    QStringList shuffled = lines(screen);
    // Sorted because the shuffle order is random and only the set of choices is under test.
    shuffled.sort();
    EXPECT_EQ(shuffled, (QStringList{"a", "b"}));
}

TEST_F(BracketScreenTest, PasteAndStartMessages) {
    BracketScreen* screen = open();
    // An empty clipboard and a whitespace-only clipboard are both refused, and the field keeps its
    // earlier text.
    for (const QString& clip : {QString(), QStringLiteral("  \n \t ")}) {
        QGuiApplication::clipboard()->setText(clip);
        const QString kept = screen->choicesField()->toPlainText();
        screen->pasteOptions();
        EXPECT_EQ(snackMessage(), "Nothing to paste from clipboard");
        EXPECT_EQ(screen->choicesField()->toPlainText(), kept);
    }
    // The pasted block is trimmed at its ends, "  x\ny\nz  " becoming "x\ny\nz", and a paste drops
    // the active preset like a typed edit.
    QGuiApplication::clipboard()->setText("  x\ny\nz  ");
    screen->pasteOptions();
    EXPECT_EQ(screen->choicesField()->toPlainText(), "x\ny\nz");
    EXPECT_FALSE(screen->activePreset());

    // Each row gives text, size and the expected refusal. Below four distinct choices the message
    // asks for at least 4. Row two counts x and X once and skips the blank line, leaving three.
    // Four or more but fewer than the size asks for that size: 10 for 16, 5 for 8.
    const struct {
        QString text;
        int size;
        QString message;
    } refused[] = {
        {"x\ny\nz", 4, "Add at least 4 choices"},
        {"x\nX\ny\nz\n  \n", 4, "Add at least 4 choices"},
        {"a\nb\nc\nd\ne\nf\ng\nh\ni\nj", 16, "Need 16 choices for this bracket"},
        {"a\nb\nc\nd\ne", 8, "Need 8 choices for this bracket"},
    };
    for (const auto& r : refused) {
        type(screen, r.text);
        screen->setTargetSize(r.size);
        screen->startBracket();
        // A refused start leaves the model in setup.
        EXPECT_EQ(screen->model().phase(), BracketPhase::setup);
        EXPECT_EQ(snackMessage(), r.message);
    }
    // No refused attempt may report a start.
    EXPECT_TRUE(sink.named("decision_started").empty());

    // Ten choices for a bracket of 8 is accepted: more choices than the size is not refused.
    type(screen, "a\nb\nc\nd\ne\nf\ng\nh\ni\nj");
    screen->setTargetSize(8);
    screen->startBracket();
    ASSERT_EQ(screen->model().phase(), BracketPhase::battle);
    screen->startBracket();  // no second start from the battle
    ASSERT_EQ(sink.named("decision_started").size(), 1u);
    // The started event's second parameter carries the bracket size as a 64-bit value.
    EXPECT_EQ(sink.named("decision_started")[0].params[1].second, AnalyticsEvent::Value(8LL));
}

// Plays a four-entrant bracket by mouse clicks and checks heading, map states, sounds, analytics,
// history and the share button. The names mix emoji, right-to-left script and markup-like text.
TEST_F(BracketScreenTest, FourEntrantsToTheChampionByTaps) {
    BracketScreen* screen = open();
    type(screen, QString::fromUtf8("Pizza\n🍣 Sushi\nשלום\n<i>Tacos</i>"));
    screen->setTargetSize(4);
    screen->startBracket();
    // The seeded order need not match the typed order, so the model's entries are the reference
    // for which card shows whom.
    const QStringList seeded = screen->model().entries();
    EXPECT_EQ(screen->heading(), "Round 1 - Match 1 of 2");
    EXPECT_EQ(screen->card(false)->name(), seeded[0]);
    EXPECT_EQ(screen->card(true)->name(), seeded[1]);
    // The left card, seeded[0], wins match 1. Its name lands in column 1 slot 0, and slot 2 of
    // column 0 marks the next match as current.
    QTest::mouseClick(screen->card(false), Qt::LeftButton);
    EXPECT_EQ(screen->heading(), "Round 1 - Match 2 of 2");
    EXPECT_EQ(screen->mapView()->slotName(1, 0), seeded[0]);  // the winner shows in the final
    EXPECT_EQ(screen->mapView()->slotState(0, 2), BracketSlotState::current);
    // The right card, seeded[3], wins match 2 and the heading moves to round 2, with one advance
    // sound for the round change.
    QTest::mouseClick(screen->card(true), Qt::LeftButton);
    EXPECT_EQ(screen->heading(), "Round 2 - Match 1 of 1");
    EXPECT_EQ(playedCount("sfx/generated/bracket_advance.mp3"), 1);
    // Advancing 1000 ms before the final makes the completed event's duration exactly 1000, since
    // no other time passes.
    clock.advance(1000);
    // The final pairs seeded[0] on the left against seeded[3] on the right, so this right-card tap
    // makes seeded[3] the champion.
    QTest::mouseClick(screen->card(true), Qt::LeftButton);

    ASSERT_EQ(screen->model().phase(), BracketPhase::complete);
    EXPECT_EQ(screen->model().champion(), seeded[3]);
    EXPECT_TRUE(screen->newBracketButton()->isVisible());
    EXPECT_TRUE(screen->confetti()->isRunning() || reducedMotion());
    // One clash per match: two in round 1 plus the final make three.
    EXPECT_EQ(playedCount("sfx/generated/bracket_card_clash.mp3"), 3);
    EXPECT_EQ(playedCount("sfx/generated/bracket_champion_fanfare.mp3"), 1);
    const auto completed = sink.named("decision_completed");
    ASSERT_EQ(completed.size(), 1u);
    // The second parameter is the size (4) and the third is the elapsed milliseconds (1000).
    EXPECT_EQ(completed[0].params[1].second, AnalyticsEvent::Value(4LL));
    EXPECT_EQ(completed[0].params[2].second, AnalyticsEvent::Value(1000LL));
    // History stores one bracket entry with the champion as result and the options in seeded
    // order.
    const auto entries = historyEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["type"], "bracket");
    EXPECT_EQ(entries[0]["result"], seeded[3].toStdString());
    ASSERT_EQ(entries[0]["options"].size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(entries[0]["options"][i], seeded[i].toStdString());

    // The champion's path is marked in every column it reached.
    BracketMapView* map = screen->mapView();
    // seeded[3] started in column 0 slot 3, moved to column 1 slot 1 and then to the single winner
    // slot. The beaten finalist's first slot is only filled.
    EXPECT_EQ(map->slotState(0, 3), BracketSlotState::champion);
    EXPECT_EQ(map->slotState(1, 1), BracketSlotState::champion);
    EXPECT_EQ(map->slotState(2, 0), BracketSlotState::champion);
    EXPECT_EQ(map->slotState(0, 0), BracketSlotState::filled);
    auto* share = screen->phaseView()->findChild<ShareResultButton*>();
    ASSERT_TRUE(share);
    EXPECT_EQ(share->buttonText(), "SHARE");

    // Again: back to setup with the same choices, and a new bracket shows no trace of the old.
    screen->reset();
    EXPECT_EQ(screen->model().phase(), BracketPhase::setup);
    EXPECT_EQ(screen->parseOptions().size(), 4);
    screen->startBracket();
    EXPECT_EQ(screen->mapView()->slotName(1, 0), QString());
    EXPECT_EQ(screen->mapView()->slotName(2, 0), QString());
}

// first is 79 letters plus a two-code-point flag and second is 79 letters plus e with a combining
// accent: 80 whole characters each. The extra flag or accent would make 81, so each is dropped
// whole and never split into code points.
TEST_F(BracketScreenTest, EveryChoiceTakesWholeCharactersUpToItsLimit) {
    BracketScreen* screen = open();
    const QString flag = QString::fromUtf8("\U0001F1EF\U0001F1F5");
    const QString accent = QStringLiteral("e\u0301");
    const QString first = QString(79, QLatin1Char('w')) + flag;
    const QString second = QString(79, QLatin1Char('v')) + accent;
    type(screen, first + flag + ", Tea\n" + second + accent + "\nSoup");
    EXPECT_EQ(screen->choicesField()->toPlainText(), first + ", Tea\n" + second + "\nSoup");
    // The counter shows the length of the choice under the caret: position 3 lies in the first
    // choice (80/80), and the end lies in "Soup" (4/80).
    auto* counter = screen->findChild<QLabel*>("bracketChoiceCounter");
    ASSERT_TRUE(counter);
    QTextCursor cursor = screen->choicesField()->textCursor();
    cursor.setPosition(3);
    screen->choicesField()->setTextCursor(cursor);
    EXPECT_EQ(counter->text(), "80/80");
    cursor.movePosition(QTextCursor::End);
    screen->choicesField()->setTextCursor(cursor);
    EXPECT_EQ(counter->text(), "4/80");
    screen->setTargetSize(4);
    screen->startBracket();
    // Both lists are sorted because seeding may reorder the entries.
    QStringList entries = screen->model().entries();
    QStringList expected{first, "Tea", second, "Soup"};
    entries.sort();
    expected.sort();
    EXPECT_EQ(entries, expected);
}

// Each name is one leading character followed by 199 letters. No visible widget of the phase view
// may ask for more width than the screen, before or after the champion.
TEST_F(BracketScreenTest, LongNamesNeverWidenTheViews) {
    BracketScreen* screen = open();
    QStringList names;
    for (const char* start : {"🦄", "א", "<b>", "x"})
        names.append(QString::fromUtf8(start) + QString(199, QLatin1Char('w')));
    type(screen, names.join('\n'));
    screen->setTargetSize(4);
    screen->startBracket();
    ASSERT_EQ(screen->model().entries().size(), 4);
    // processEvents lets pending layouts settle before reading minimumSizeHint. Scroll bars and
    // the map are skipped because they do not take the content's width.
    auto fits = [&] {
        QApplication::processEvents();
        for (QWidget* w : screen->phaseView()->findChildren<QWidget*>()) {
            if (w->isVisible() && !w->inherits("QScrollBar") &&
                !w->inherits("vaylo::BracketMapView")) {  // the map scrolls inside its box
                EXPECT_LE(w->minimumSizeHint().width(), screen->width())
                    << w->metaObject()->className();
            }
        }
    };
    fits();
    // Four entrants need two round-1 matches and a final: three decisions.
    for (int match = 0; match < 3; ++match)
        screen->advance(true);
    ASSERT_EQ(screen->model().phase(), BracketPhase::complete);
    fits();
}

// Checks that a fate pick locks out taps while it runs, and that a new bracket cancels a pick
// still pending.
TEST_F(BracketScreenTest, FatePickLocksTheCardsAndNewBracketDropsIt) {
    BracketScreen* screen = open(5);
    // Seed 5 with no edits starts on the eight foods sampled at open.
    screen->startBracket();  // the eight sampled foods
    screen->letFatePick();
    EXPECT_TRUE(screen->card(false)->isBattling());
    EXPECT_EQ(screen->fateButton()->text(), "Battling...");
    EXPECT_FALSE(screen->fateButton()->isEnabled());
    // A tap while the fate pick runs must not decide the match.
    QTest::mouseClick(screen->card(false), Qt::LeftButton);  // ignored while battling
    EXPECT_TRUE(screen->model().winners().isEmpty());
    // 650 ms on the fixture clock is enough for the pick to land: one winner, the next match, and
    // the button text restored.
    clock.advance(650);
    EXPECT_EQ(screen->model().winners().size(), 1);
    EXPECT_EQ(screen->heading(), "Round 1 - Match 2 of 4");
    EXPECT_EQ(screen->fateButton()->text(), "Let Fate Battle");

    // This second pick is cut off after 200 ms by New Bracket. In the restarted bracket, 1000 ms
    // later no winner may appear from it and nothing is battling.
    screen->letFatePick();
    clock.advance(200);
    screen->newBracketButton()->click();
    EXPECT_EQ(screen->model().phase(), BracketPhase::setup);
    screen->startBracket();
    clock.advance(1000);
    EXPECT_TRUE(screen->model().winners().isEmpty());
    EXPECT_FALSE(screen->model().isBattling());
    EXPECT_TRUE(sink.named("decision_abandoned").empty());  // a reset is not an abandon
}

// decideMatches counts matches settled before closing. With eight entrants, 0 leaves the close in
// round 1, 4 in round 2 and 6 in round 3. Closing in setup or after all seven matches reports no
// abandon.
TEST_F(BracketScreenTest, ClosingMidBattleIsAbandonedAtItsRound) {
    const struct {
        int decideMatches;  // -1: close in setup; 7: close on the champion
        const char* stage;
    } cases[] = {{-1, nullptr}, {0, "round_1"}, {4, "round_2"}, {6, "round_3"}, {7, nullptr}};
    for (const auto& c : cases) {
        // The sink is cleared per case because every case shares one fixture.
        sink.events.clear();
        BracketScreen* screen = open();
        if (c.decideMatches >= 0) {
            screen->startBracket();
            for (int i = 0; i < c.decideMatches; ++i)
                screen->advance(i % 2 == 0);
        }
        closeAndWait(screen);
        const auto abandoned = sink.named("decision_abandoned");
        ASSERT_EQ(abandoned.size(), c.stage ? 1u : 0u) << c.decideMatches;
        if (c.stage) {
            // The abandon event carries the size 8 and the round as a stage string such as
            // "round_2".
            EXPECT_EQ(abandoned[0].params[1].second, AnalyticsEvent::Value(8LL));
            EXPECT_EQ(abandoned[0].params[2].second, AnalyticsEvent::Value(QString(c.stage)));
        }
    }
}

// With 16 entrants there are five columns of 16, 8, 4, 2 and 1 slots (16 >> i). After two
// decisions, column 1 holds two names and its third slot is empty. Slots 4 and 5 of column 0 form
// the current match, while slot 6 is only filled.
TEST_F(BracketScreenTest, SixteenEntrantMapDuringRoundOne) {
    BracketScreen* screen = open();
    screen->setTargetSize(16);
    screen->startBracket();
    screen->advance(false);
    screen->advance(true);
    BracketMapView* map = screen->mapView();
    ASSERT_TRUE(map);
    const QStringList titles = {"R1", "R2", "R3", "Final", "Winner"};
    ASSERT_EQ(map->columnCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(map->columnTitle(i), titles[i]);
        EXPECT_EQ(map->slotCount(i), 16 >> i);
    }
    EXPECT_FALSE(map->slotName(1, 0).isEmpty());
    EXPECT_FALSE(map->slotName(1, 1).isEmpty());
    EXPECT_EQ(map->slotState(1, 2), BracketSlotState::empty);
    EXPECT_EQ(map->slotState(0, 4), BracketSlotState::current);
    EXPECT_EQ(map->slotState(0, 5), BracketSlotState::current);
    EXPECT_EQ(map->slotState(0, 6), BracketSlotState::filled);
}

// The current match (or the champion's first-round slot) lies inside the map's visible box.
bool focusShown(BracketMapView* map) {
    // The map's parent is the scroll area's content widget, and that widget's parent is the
    // viewport; any other nesting returns false.
    auto* area = qobject_cast<QScrollArea*>(map->parentWidget()->parentWidget());
    if (!area)
        return false;
    const QRectF target = map->focusRect();
    // Scroll bar values give the top-left of the visible part of the scrolled content, and the
    // viewport gives its size; this assumes the map sits at the content's origin.
    const QRect shown(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value(),
                      area->viewport()->width(), area->viewport()->height());
    // An empty focus rectangle counts as not shown.
    return !target.isEmpty() && QRectF(shown).contains(target);
}

// For each of round 1's eight matches the map must scroll so the current match is visible. The
// last match needs a non-zero vertical scroll, and after the final the view must show the
// champion's path.
TEST_F(BracketScreenTest, SixteenEntrantMapScrollsToTheMatchAndTheChampionsPath) {
    BracketScreen* screen = open();
    screen->setTargetSize(16);
    screen->startBracket();
    int bottomScroll = 0;
    for (int match = 0; match < 8; ++match) {
        // processEvents before each check lets any queued scrolling of the map take effect.
        QApplication::processEvents();
        BracketMapView* map = screen->mapView();
        ASSERT_TRUE(map);
        auto* area = qobject_cast<QScrollArea*>(map->parentWidget()->parentWidget());
        ASSERT_TRUE(area);
        // A maximum of 0 would mean all 16 entrants fit without scrolling and the focus checks
        // would prove nothing.
        ASSERT_GT(area->verticalScrollBar()->maximum(), 0) << "16 entrants do not fit the box";
        EXPECT_TRUE(focusShown(map)) << "round 1, match " << match + 1;
        bottomScroll = area->verticalScrollBar()->value();
        screen->advance(match % 2 == 1);
    }
    EXPECT_GT(bottomScroll, 0) << "the last match of round 1 lies below the first screenful";
    while (screen->model().phase() == BracketPhase::battle)
        screen->advance(false);
    QApplication::processEvents();
    BracketMapView* map = screen->mapView();
    ASSERT_TRUE(map && map->content().champion);
    EXPECT_TRUE(focusShown(map)) << "the champion's path";
}

// Keyboard tests need a real active window, because QApplication::focusWidget is only meaningful
// then; SetUp waits up to test::kHangMs for activation.
class BracketKeyboardTest : public BracketScreenTest {
protected:
    void SetUp() override {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), test::kHangMs));
    }
    static QWidget* focused() { return QApplication::focusWidget(); }
    // Events are processed after the key so focus moves the screen queues have happened before the
    // test reads the focus.
    void press(Qt::Key key = Qt::Key_Return) {
        QTest::keyClick(focused(), key);
        QApplication::processEvents();
    }
};

// Checks that after each keyboard action the focus lands on the control for the next action: the
// same card, the again button, the start button, then the left card.
TEST_F(BracketKeyboardTest, FocusStaysWhereTheNextActionIs) {
    BracketScreen* screen = open();
    screen->setTargetSize(4);
    screen->startBracket();
    screen->card(false)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);  // decides match 1 for the left card
    ASSERT_EQ(screen->heading(), "Round 1 - Match 2 of 2");
    EXPECT_EQ(focused(), screen->card(false)) << "not the Back button";

    screen->card(true)->setFocus(Qt::TabFocusReason);
    press();
    ASSERT_EQ(screen->heading(), "Round 2 - Match 1 of 1");
    EXPECT_EQ(focused(), screen->card(true));

    screen->fateButton()->setFocus(Qt::TabFocusReason);
    // Enter on the fate button starts a pick and disables the button until kFatePickDelayMs has
    // passed.
    press();
    EXPECT_FALSE(screen->fateButton()->isEnabled());
    clock.advance(BracketModel::kFatePickDelayMs);
    QApplication::processEvents();
    ASSERT_EQ(screen->model().phase(), BracketPhase::complete);
    EXPECT_EQ(focused(), screen->againButton());

    // Under a quickly tapping finger the champion's buttons wait a moment.
    press();
    // A press right after the champion appears is swallowed by the press guard; only after
    // PressGuard::kDefaultDelay does Enter on the again button go back to setup.
    EXPECT_EQ(screen->model().phase(), BracketPhase::complete);
    clock.advance(PressGuard::kDefaultDelay.count());
    press();
    ASSERT_EQ(screen->model().phase(), BracketPhase::setup);
    EXPECT_EQ(focused(), screen->startButton());
    press();
    ASSERT_EQ(screen->model().phase(), BracketPhase::battle);
    EXPECT_EQ(focused(), screen->card(false));
}

}  // namespace
}  // namespace vaylo
