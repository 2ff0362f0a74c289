// The Rozar Izide board: twelve cards holding six token pairs, turned two per move. A pair that
// matches settles after 220 ms (both stay revealed); a pair that does not turns back after
// 720 ms. While a pair waits, further taps are ignored, so a third card is never turned.
//
// The waits run on the injected scheduler and belong to the board they were started on: a new
// deal cancels them, and each also checks the deal it began on before it touches anything, so a
// pair from an old board can never settle on a new one.
//
// Threading: UI thread only. The scheduler must outlive the board.
#pragma once

#include "toolkit/base/lifetime_guard.h"
#include "toolkit/base/scheduler.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <set>
#include <vector>

#include "toolkit/core/seeded_random.h"

namespace vaylo {

struct MatchToken {
    QString id;  // two cards match when their ids are equal
    QString emoji;
    QString label;
};

// The six tokens in their fixed order (the order of the history options).
const std::array<MatchToken, 6>& matchTokens();

// Grid columns for `count` cards in an area of `size`: the divisor of the count from 2 to 6
// whose column-to-row ratio is closest to the area's aspect (on a log scale); 1 for one card or
// none, min(3, count) when the count has no such divisor.
int matchCacheColumnsFor(QSizeF size, int count);

class MatchCacheBoard {
public:
    static constexpr int kSettleMs = 220;
    static constexpr int kFlipBackMs = 720;
    static constexpr int kPairs = 6;

    enum class Tap {
        ignored,  // nothing changed, no sound
        first,    // the first card of a move turned
        second,   // the second card turned; a move was counted
    };

    struct Callbacks {
        std::function<void()> changed;  // after a settle or flip-back changed the board
        std::function<void()> matched;  // a pair settled (before `cleared`)
        std::function<void()> cleared;  // the last pair settled
    };

    MatchCacheBoard(Scheduler& scheduler, SeededRandom random, Callbacks callbacks);
    ~MatchCacheBoard();
    MatchCacheBoard(const MatchCacheBoard&) = delete;
    MatchCacheBoard& operator=(const MatchCacheBoard&) = delete;

    // A new shuffled deck; pending waits of the old board are dropped.
    void deal();
    // Deals `deck` as it is (tests); it must hold every token twice.
    void dealDeck(std::vector<MatchToken> deck);
    Tap tap(int index);

    const std::vector<MatchToken>& deck() const { return m_deck; }
    const std::set<int>& matched() const { return m_matched; }
    const std::vector<int>& faceUp() const { return m_faceUp; }
    int moves() const { return m_moves; }
    int pairs() const { return static_cast<int>(m_matched.size()) / 2; }
    bool cleared() const { return m_cleared; }
    bool isFaceUp(int index) const;

private:
    void settle(const RunGuard::Token& deal);
    void flipBack(const RunGuard::Token& deal);
    void cancelPending();

    Scheduler& m_scheduler;
    SeededRandom m_random;
    Callbacks m_callbacks;
    std::vector<MatchToken> m_deck;
    std::set<int> m_matched;
    std::vector<int> m_faceUp;
    int m_moves = 0;
    bool m_cleared = false;
    RunGuard m_deals;  // a pair's wait from an older deal changes nothing
    Scheduler::TimerId m_pending = 0;
};

}  // namespace vaylo
