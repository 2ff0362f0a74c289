#include "app/screens/games/gridlet/gridlet_board.h"
#include "app/screens/games/gridlet/gridlet_board_view.h"
#include "app/screens/games/gridlet/gridlet_screen.h"
#include "app/services/cosmetic_theme.h"
#include "app/widgets/share_result_button.h"
#include "games_fixture.h"
#include "tests/support/manual_frames.h"
#include "tests/support/wait.h"
#include "toolkit/ui/focus_ring.h"
#include "toolkit/ui/navigator.h"

#include <QLabel>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "toolkit/core/debug_log.h"

#include <stdexcept>

namespace vaylo {
namespace {

using Result = GridletBoard::Result;

// A 4x4 puzzle with four open cells (indexes 1, 6, 11, 12); its hidden cell (index 0) is a
// given holding value 1 (Pizza).
GridletPuzzle fixedPuzzle() {
    GridletPuzzle p;
    p.symbols = {{"\U0001F355", "Pizza"},
                 {"\u2615", "Tea"},
                 {"\U0001F35C", "Ramen"},
                 {"\U0001F363", "Sushi"}};
    p.solution = {1, 2, 3, 4,  //
                  3, 4, 1, 2,  //
                  2, 1, 4, 3,  //
                  4, 3, 2, 1};
    p.puzzle = p.solution;
    for (int open : {1, 6, 11, 12})
        p.puzzle[static_cast<std::size_t>(open)] = 0;
    p.hiddenIndex = 0;
    return p;
}

TEST(GridletBoard, InputThatDoesNotApplyChangesNothing) {
    GridletBoard board(fixedPuzzle());
    const std::vector<int> before = board.entries();
    EXPECT_EQ(board.enter(2), Result::ignored);  // no selection
    EXPECT_EQ(board.clearSelected(), Result::ignored);
    board.select(0);  // a given
    EXPECT_TRUE(board.isLocked(0));
    EXPECT_EQ(board.enter(2), Result::ignored);
    EXPECT_EQ(board.clearSelected(), Result::ignored);
    board.select(99);  // out of range: the selection stays
    EXPECT_EQ(board.selected(), 0);
    board.select(1);
    EXPECT_EQ(board.enter(0), Result::ignored);  // values are 1..N
    EXPECT_EQ(board.enter(5), Result::ignored);
    EXPECT_EQ(board.entries(), before);
    EXPECT_THROW(GridletBoard(GridletPuzzle{}), std::invalid_argument);
}

TEST(GridletBoard, MistakesFollowTheBoardAndHintsPickTheirTarget) {
    GridletBoard board(fixedPuzzle());
    board.select(1);
    EXPECT_EQ(board.enter(3), Result::changed);
    EXPECT_TRUE(board.isWrong(1));
    EXPECT_EQ(board.mistakes(), 1);
    EXPECT_EQ(board.clearSelected(), Result::changed);
    EXPECT_EQ(board.mistakes(), 0);
    board.enter(3);
    board.enter(2);  // corrected
    EXPECT_EQ(board.mistakes(), 0);

    // A hint with a given selected fills the first empty cell in index order.
    board.select(0);
    EXPECT_EQ(board.hint(), Result::changed);
    EXPECT_EQ(board.entries()[6], 1);

    // Fill the rest, one wrong: the full board stays open and marked.
    board.select(11);
    board.enter(3);
    board.select(12);
    EXPECT_EQ(board.enter(1), Result::changed);
    EXPECT_FALSE(board.completed());
    EXPECT_EQ(board.mistakes(), 1);
    // No empty cell and a given selected: nothing to hint.
    board.select(5);
    EXPECT_EQ(board.hint(), Result::ignored);
    // The selected open cell gets its solution even over a wrong value, and that completes.
    board.select(12);
    EXPECT_EQ(board.hint(), Result::completed);
    EXPECT_TRUE(board.completed());
    EXPECT_EQ(board.hiddenChoice().label, "Pizza");
    // A completed board accepts selection only.
    board.select(1);
    EXPECT_EQ(board.selected(), 1);
    EXPECT_EQ(board.enter(3), Result::ignored);
    EXPECT_EQ(board.clearSelected(), Result::ignored);
    EXPECT_EQ(board.hint(), Result::ignored);
}

class GridletScreenTest : public ::testing::Test, public test::GameFixture {
protected:
    std::unique_ptr<GridletScreen> makeScreen(GridletScreen::PuzzleSource source = {}) {
        if (!source)
            source = [this](const GridletSpec&, const GridletPack&) {
                ++generated;
                return fixedPuzzle();
            };
        auto screen = std::make_unique<GridletScreen>(services, std::move(source));
        screen->resize(480, 900);
        screen->show();
        settle();
        return screen;
    }
    int generated = 0;
};

TEST_F(GridletScreenTest, SolvingAWholePuzzleUnlocksRecordsAndSharesOnce) {
    auto screen = makeScreen();
    EXPECT_EQ(sink.count("decision_started"), 1);
    EXPECT_EQ(screen->statusText(), QStringLiteral("Quick 4x4 - Snack Quest"));
    EXPECT_EQ(screen->mistakesText(), QStringLiteral("0 mistakes"));

    screen->enterValue(2);  // nothing selected: no sound
    screen->selectCell(0);
    screen->enterValue(2);  // a given: no sound
    EXPECT_EQ(playedCount("gridlet_place_tile"), 0);

    screen->selectCell(1);
    screen->enterValue(4);  // wrong
    EXPECT_EQ(screen->mistakesText(), QStringLiteral("1 mistake"));
    screen->selectCell(6);
    screen->enterValue(2);  // wrong too
    EXPECT_EQ(screen->mistakesText(), QStringLiteral("2 mistakes"));
    screen->selectCell(1);
    screen->enterValue(2);
    screen->selectCell(6);
    screen->enterValue(1);
    screen->selectCell(11);
    screen->enterValue(3);
    EXPECT_FALSE(screen->completionPanel()->isVisible());
    screen->selectCell(0);
    screen->hint();  // a given selected: fills cell 12, the last empty one
    settle();

    EXPECT_TRUE(screen->board().completed());
    EXPECT_EQ(screen->statusText(), QStringLiteral("Unlocked Pizza"));
    EXPECT_TRUE(screen->completionPanel()->isVisible());
    EXPECT_EQ(playedCount("gridlet_place_tile"), 5);
    EXPECT_EQ(playedCount("gridlet_correct_chime"), 1);
    EXPECT_EQ(playedCount("gridlet_complete_bloom"), 1);
    EXPECT_EQ(sink.count("decision_completed"), 1);

    const auto entries = historyEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["type"], "gridlet");
    EXPECT_EQ(entries[0]["result"], "Pizza");
    EXPECT_EQ(entries[0]["options"], nlohmann::ordered_json::array(
                                         {"Quick 4x4", "Snack Quest", "\U0001F355 Pizza",
                                          "\u2615 Tea", "\U0001F35C Ramen", "\U0001F363 Sushi"}));

    // Later taps add nothing; closing after completion logs no abandonment.
    screen->selectCell(1);
    screen->enterValue(3);
    screen->hint();
    EXPECT_EQ(playedCount("gridlet_complete_bloom"), 1);
    EXPECT_EQ(historyEntries().size(), 1u);
    screen.reset();
    EXPECT_EQ(sink.count("decision_abandoned"), 0);
}

// The title line reads whole at the smallest window and at 1280x720, for every size: on the line
// of the count and the buttons while it fits there, on a line of its own above them otherwise.
TEST_F(GridletScreenTest, TheTitleLineReadsWholeAtEveryWindowSize) {
    const struct {
        QSize window;
        bool ownLine;
    } cases[] = {{{400, 560}, true}, {{1280, 720}, false}};
    for (const auto& c : cases) {
        GridletScreen screen(services);
        screen.resize(c.window);
        screen.show();
        for (const GridletSpec& spec : GridletSpec::presets()) {
            SCOPED_TRACE(spec.label + " at " + std::to_string(c.window.width()));
            screen.newPuzzle(spec);
            settle();
            const QLabel* line = screen.statusLabel();
            EXPECT_EQ(line->text(), screen.statusText()) << "the title line is cut";
            EXPECT_LE(line->fontMetrics().horizontalAdvance(screen.statusText()),
                      line->contentsRect().width());
            const auto middle = [&](const QWidget* w) {
                return w->mapTo(&screen, w->rect().center()).y();
            };
            const bool beside = std::abs(middle(line) - middle(screen.newPuzzleButton())) < 6;
            EXPECT_EQ(beside, !c.ownLine);
            if (c.ownLine) {
                EXPECT_LT(middle(line), middle(screen.newPuzzleButton())) << "above the buttons";
            }
        }
    }
}

TEST_F(GridletScreenTest, NewPuzzlesAndLeavingMidGame) {
    auto screen = makeScreen();
    // The current pack's button is disabled and does nothing; the selected size chip deals.
    EXPECT_FALSE(screen->packButtons()[0]->isEnabled());
    screen->packButtons()[0]->click();
    EXPECT_EQ(generated, 1);
    screen->sizeChips()[0]->click();
    EXPECT_EQ(generated, 2);
    screen->packButtons()[2]->click();
    EXPECT_EQ(generated, 3);
    EXPECT_EQ(screen->pack().id, "moods");
    EXPECT_EQ(screen->spec().size, 4);
    EXPECT_EQ(sink.count("decision_started"), 3);
    EXPECT_EQ(sink.count("decision_abandoned"), 0);
    screen.reset();
    EXPECT_EQ(sink.count("decision_abandoned"), 1);
    EXPECT_EQ(sink.last("decision_abandoned", "at_stage"), AnalyticsEvent::Value("board"));
    EXPECT_EQ(sink.last("decision_abandoned", "option_count"), AnalyticsEvent::Value(qint64(16)));
}

TEST_F(GridletScreenTest, AGeneratorFailureShowsAMessageInsteadOfAnEmptyBoard) {
    bool fail = true;
    auto screen = makeScreen([&](const GridletSpec& spec, const GridletPack& pack) {
        if (fail)
            throw std::invalid_argument("bad spec");
        GridletGenerator generator(SeededRandom(5));
        return generator.generate(spec, pack);
    });
    EXPECT_TRUE(screen->generationFailed());
    EXPECT_FALSE(screen->boardView()->isVisible());
    // Every control stays usable and does nothing harmful.
    screen->selectCell(0);
    screen->enterValue(1);
    screen->hint();
    screen->clearSelected();
    EXPECT_EQ(sink.count("decision_started"), 0);

    fail = false;
    screen->newPuzzleButton()->click();
    EXPECT_FALSE(screen->generationFailed());
    EXPECT_TRUE(screen->boardView()->isVisible());
    EXPECT_EQ(screen->board().cellCount(), 16);
    EXPECT_EQ(sink.count("decision_started"), 1);
}

TEST_F(GridletScreenTest, AFailingHistoryWriteNeverReachesTheScreen) {
    store.setFailWrites(true);
    ScopedDebugLogCapture log;
    auto screen = makeScreen();
    for (int cell : {1, 6, 11, 12}) {
        screen->selectCell(cell);
        screen->hint();
    }
    settle();
    EXPECT_TRUE(screen->board().completed());
    EXPECT_TRUE(screen->completionPanel()->isVisible());
    EXPECT_TRUE(log.contains("[GameHistory] Background task failed"));
}

}  // namespace
}  // namespace vaylo

namespace vaylo {
namespace {

class GridletKeyboardTest : public ::testing::Test, public test::GameFixture {};

// Tab reaches the board, and arrows, digits and Backspace alone solve a generated puzzle.
TEST_F(GridletKeyboardTest, AWholePuzzleIsSolvedByKeysAlone) {
    GridletScreen screen(services);  // the real generator
    screen.resize(480, 900);
    screen.show();
    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen, test::kHangMs));
    settle();
    QWidget* board = screen.boardView();
    screen.sizeChips().front()->setFocus(Qt::TabFocusReason);
    int tabs = 0;
    while (screen.focusWidget() != board && tabs < 12) {
        QTest::keyClick(screen.focusWidget(), Qt::Key_Tab);
        ++tabs;
    }
    ASSERT_EQ(screen.focusWidget(), board) << "Tab reaches the board";
    const GridletBoard& state = screen.board();
    ASSERT_TRUE(state.selected()) << "the board starts at its first empty cell";
    EXPECT_EQ(state.entries()[static_cast<std::size_t>(*state.selected())], 0);

    const int n = state.size();
    const std::vector<int> solution = state.puzzle().solution;
    bool triedWrong = false;
    for (int cell = 0; cell < n * n; ++cell) {
        if (state.isLocked(cell))
            continue;
        // Walk there with the arrows.
        while (*state.selected() / n < cell / n)
            QTest::keyClick(board, Qt::Key_Down);
        while (*state.selected() % n < cell % n)
            QTest::keyClick(board, Qt::Key_Right);
        while (*state.selected() % n > cell % n)
            QTest::keyClick(board, Qt::Key_Left);
        ASSERT_EQ(*state.selected(), cell);
        const int value = solution[static_cast<std::size_t>(cell)];
        if (!triedWrong) {
            triedWrong = true;
            QTest::keyClick(board, static_cast<Qt::Key>(Qt::Key_0 + value % n + 1));
            EXPECT_EQ(screen.mistakesText(), QStringLiteral("1 mistake"));
            QTest::keyClick(board, Qt::Key_Backspace);
            EXPECT_EQ(screen.mistakesText(), QStringLiteral("0 mistakes"));
        }
        QTest::keyClick(board, static_cast<Qt::Key>(Qt::Key_0 + value));
    }
    EXPECT_TRUE(state.completed());
    EXPECT_EQ(sink.count("decision_completed"), 1);
    EXPECT_EQ(historyEntries().size(), 1u);
    EXPECT_EQ(screen.focusWidget(), board);
}

// Tabbed to, the board shows the focus ring around the grid it paints, not around the room its
// page gives it: the grid's rounded corners lie inside the ring, which runs close around it, for
// the 4x4 and the 6x6 board, at the smallest window and after a resize to a wide one.
TEST_F(GridletKeyboardTest, TheBoardsRingHugsTheGrid) {
    for (std::size_t preset : {0, 1}) {
        const GridletSpec& spec = GridletSpec::presets()[preset];
        QWidget window;
        window.resize(400, 560);
        auto* nav = new Navigator(Scheduler::system(), &window);
        nav->setGeometry(window.rect());
        auto* screen = new GridletScreen(services);  // the real generator
        nav->setRoot(screen);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, test::kHangMs));
        screen->newPuzzle(spec);
        settle();
        auto* board = static_cast<GridletBoardView*>(screen->boardView());
        screen->sizeChips().front()->setFocus(Qt::TabFocusReason);
        for (int tabs = 0; QApplication::focusWidget() != board && tabs < 12; ++tabs)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        ASSERT_EQ(QApplication::focusWidget(), board) << "Tab reaches the board";
        const FocusRing* ring = nav->focusRing();
        for (const QSize size : {QSize(400, 560), QSize(1280, 720)}) {
            SCOPED_TRACE(spec.label + " at " + std::to_string(size.width()));
            window.resize(size);
            nav->setGeometry(window.rect());
            settle();
            ASSERT_EQ(ring->target(), board);
            const QRectF grid = board->square().translated(board->mapTo(nav, QPoint(0, 0)));
            QPainterPath gridShape;
            gridShape.addRoundedRect(grid, GridletBoardView::kFrameRadius,
                                     GridletBoardView::kFrameRadius);
            // The ring as drawn: a 2 px stroke along its geometry's inner edge.
            QPainterPath outline;
            outline.addRoundedRect(QRectF(ring->geometry()).adjusted(1, 1, -1, -1), ring->radius(),
                                   ring->radius());
            QPainterPathStroker stroker;
            stroker.setWidth(2);
            const auto describe = [](const QRectF& r) {
                return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                       std::to_string(r.width()) + "x" + std::to_string(r.height());
            };
            EXPECT_FALSE(stroker.createStroke(outline).intersects(gridShape))
                << "the ring at " << describe(ring->geometry()) << " (radius " << ring->radius()
                << ") cuts the grid at " << describe(grid);
            EXPECT_TRUE(outline.contains(gridShape)) << "the grid's corners lie outside the ring";
            EXPECT_TRUE(grid.adjusted(-8, -8, 8, 8).contains(QRectF(ring->geometry())))
                << "the ring at " << describe(ring->geometry())
                << " is not close around the grid at " << describe(grid);
        }
    }
}

// In every theme a wrong entry looks unlike a right one: its cell is washed red and its mark is
// far from the colour of the player's right entries.
TEST_F(GridletKeyboardTest, RightAndWrongEntriesDifferInEveryTheme) {
    test::ManualFrames frames;
    for (const CosmeticTheme& theme : cosmeticThemeCatalogue()) {
        SCOPED_TRACE(theme.id.toStdString());
        ASSERT_TRUE(QCoro::waitFor(cosmetics.selectTheme(theme.id)));
        const QColor right = GridletScreen::entryColor(QColor::fromRgba(theme.tertiary));
        EXPECT_GE(GridletScreen::colorDistance(right, QColor(GridletScreen::kWrongColor)),
                  GridletScreen::kMinEntryColorDistance);

        GridletScreen screen(services,
                             [](const GridletSpec&, const GridletPack&) { return fixedPuzzle(); });
        screen.resize(480, 900);
        screen.show();
        settle();
        screen.selectCell(1);
        screen.enterValue(2);  // right
        screen.selectCell(6);
        screen.enterValue(2);  // wrong: the solution is 1
        screen.selectCell(15);
        frames.advance(std::chrono::milliseconds(200));  // cell colours blend over 120 ms
        // The page as shown, its themed background under the board's translucent cells.
        const QImage image = screen.grab().toImage();
        const auto corner = [&](int cell) {
            const QPoint at = screen.boardView()->mapTo(&screen, screen.cellRect(cell).topLeft());
            return image.pixelColor(at + QPoint(5, 5));
        };
        EXPECT_GE(GridletScreen::colorDistance(corner(6), corner(1)), 60)
            << corner(6).name().toStdString() << " against " << corner(1).name().toStdString();
    }
}

}  // namespace
}  // namespace vaylo
