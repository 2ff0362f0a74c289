#include "app/screens/games/rozar_izide/match_cache_board.h"
#include "app/screens/games/rozar_izide/match_cache_screen.h"
#include "app/widgets/share_result_button.h"
#include "games_fixture.h"

#include <gtest/gtest.h>

namespace vaylo {
namespace {

TEST(MatchCacheColumns, ChoosesTheDivisorClosestToTheAreaShape) {
    struct Case {
        double width;
        double height;
        int count;
        int columns;
    };
    const std::vector<Case> cases = {
        {300, 100, 12, 6},
        {100, 100, 12, 4},
        {80, 100, 12, 3},
        {100, 300, 12, 2},
        // At the switching aspects the earlier computation order decides.
        {50, 100, 12, 3},
        {200, 100, 12, 6},
        {100, 0, 12, 6},  // a height of 0 counts as 1
        {100, 100, 0, 1},
        {100, 100, 1, 1},
        {100, 100, 2, 2},
        {100, 100, 3, 3},
        {100, 100, 7, 3},
        {100, 100, 11, 3},
        {100, 100, 13, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " n=" << c.count);
        EXPECT_EQ(matchCacheColumnsFor({c.width, c.height}, c.count), c.columns);
    }
}

// A deck in table order twice: card i and card i + 6 are a pair.
std::vector<MatchToken> orderedDeck() {
    std::vector<MatchToken> deck(matchTokens().begin(), matchTokens().end());
    deck.insert(deck.end(), matchTokens().begin(), matchTokens().end());
    return deck;
}

class MatchCacheTest : public ::testing::Test, public test::GameFixture {
protected:
    std::unique_ptr<MatchCacheScreen> makeScreen() {
        auto screen = std::make_unique<MatchCacheScreen>(services, 11);
        screen->resize(480, 720);
        screen->show();
        screen->board().dealDeck(orderedDeck());
        settle();
        return screen;
    }
};

TEST_F(MatchCacheTest, APerfectGameClearsInSixMovesAndIsRecorded) {
    auto screen = makeScreen();
    EXPECT_EQ(screen->statusText(), QString::fromUtf8("MOVES  0  \u00B7  PAIRS  0/6"));
    EXPECT_FALSE(screen->shareButton()->isVisible());
    for (int pair = 0; pair < 6; ++pair) {
        screen->tapCard(pair);
        EXPECT_EQ(screen->board().moves(), pair);  // the first card counts no move
        screen->tapCard(pair + 6);
        EXPECT_EQ(screen->board().moves(), pair + 1);  // the second counts at once
        advance(MatchCacheBoard::kSettleMs);
    }
    EXPECT_TRUE(screen->board().cleared());
    EXPECT_EQ(screen->statusText(), QString::fromUtf8("\u2728 CLEARED IN 6 MOVES"));
    EXPECT_TRUE(screen->shareButton()->isVisible());
    EXPECT_EQ(playedCount("gridlet_place_tile"), 12);
    EXPECT_EQ(playedCount("gridlet_correct_chime"), 6);
    EXPECT_EQ(playedCount("gridlet_complete_bloom"), 1);
    EXPECT_EQ(sink.count("decision_completed"), 1);
    const auto entries = historyEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["type"], "match_cache");
    EXPECT_EQ(entries[0]["result"], "Matched in 6 moves");
    EXPECT_EQ(entries[0]["options"][0], "\U0001F375 Tea");
    EXPECT_EQ(entries[0]["options"][5], "\U0001F333 Park");

    // Cleared: taps are ignored until a new deal, which restores the in-play pill.
    screen->tapCard(0);
    EXPECT_EQ(playedCount("gridlet_place_tile"), 12);
    screen->start();
    EXPECT_EQ(screen->statusText(), QString::fromUtf8("MOVES  0  \u00B7  PAIRS  0/6"));
    EXPECT_FALSE(screen->shareButton()->isVisible());
    screen.reset();
    EXPECT_EQ(sink.count("decision_abandoned"), 1);  // the fresh deal was left unplayed
}

TEST_F(MatchCacheTest, MismatchesTurnBackAndNoThirdCardTurnsWhileTwoWait) {
    auto screen = makeScreen();
    screen->tapCard(0);
    screen->tapCard(0);  // the same card again: ignored
    EXPECT_EQ(screen->board().faceUp().size(), 1u);
    screen->tapCard(1);  // tea and book: no match
    EXPECT_EQ(screen->board().moves(), 1);
    const int placed = playedCount("gridlet_place_tile");
    screen->tapCard(2);  // a third card while two wait: nothing, no sound
    EXPECT_EQ(screen->board().faceUp(), (std::vector<int>{0, 1}));
    EXPECT_EQ(playedCount("gridlet_place_tile"), placed);
    advance(MatchCacheBoard::kFlipBackMs - 1);
    EXPECT_EQ(screen->board().faceUp().size(), 2u);
    advance(1);
    EXPECT_TRUE(screen->board().faceUp().empty());
    EXPECT_TRUE(screen->board().matched().empty());
    EXPECT_FALSE(screen->board().isFaceUp(0));
    screen.reset();
    EXPECT_EQ(sink.count("decision_abandoned"), 1);
    EXPECT_EQ(sink.last("decision_abandoned", "at_stage"), AnalyticsEvent::Value("grid"));
}

TEST_F(MatchCacheTest, AWaitOfTheOldBoardNeverTouchesANewDeal) {
    auto screen = makeScreen();
    // A matching pair waits to settle; a new deal comes first.
    screen->tapCard(0);
    screen->tapCard(6);
    screen->start();
    screen->board().dealDeck(orderedDeck());
    screen->tapCard(3);  // the new board's first card
    advance(MatchCacheBoard::kFlipBackMs * 2);
    EXPECT_TRUE(screen->board().matched().empty());
    EXPECT_EQ(screen->board().faceUp(), std::vector<int>{3});

    // The same for a flip-back pending across a deal.
    screen->tapCard(4);  // 3 and 4 differ
    screen->start();
    screen->board().dealDeck(orderedDeck());
    screen->tapCard(5);
    advance(MatchCacheBoard::kFlipBackMs * 2);
    EXPECT_EQ(screen->board().faceUp(), std::vector<int>{5});
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(MatchCacheBoard, DealsEveryTokenTwiceAndRefusesOtherDecks) {
    VirtualClock clock;
    MatchCacheBoard board(clock, SeededRandom(3), {});
    board.deal();
    ASSERT_EQ(board.deck().size(), 12u);
    for (const MatchToken& token : matchTokens())
        EXPECT_EQ(std::count_if(board.deck().begin(), board.deck().end(),
                                [&](const MatchToken& t) { return t.id == token.id; }),
                  2);
    std::vector<MatchToken> bad = orderedDeck();
    bad[0] = bad[1];
    EXPECT_THROW(board.dealDeck(bad), std::invalid_argument);
    // A board destroyed with a wait pending leaves no timer behind.
    {
        MatchCacheBoard pending(clock, SeededRandom(4), {});
        pending.dealDeck(orderedDeck());
        pending.tap(0);
        pending.tap(1);
        EXPECT_EQ(clock.pendingTimers(), 1u);
    }
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

}  // namespace
}  // namespace vaylo
