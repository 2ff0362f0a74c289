/*
 * Implements the match board: the fixed token table, the choice of grid columns, and a board that
 * deals twelve cards, turns them two at a time and resolves each pair after a scheduled wait.
 * tap() records the turned cards and schedules settle() or flipBack(). Those run later on the
 * scheduler, check the deal token captured at tap time, update the matched and face-up sets, and
 * fire the callbacks. deal() and dealDeck() reset all state and start a new run on the guard, so
 * waits left over from an earlier deal change nothing.
 */
#include "app/screens/games/rozar_izide/match_cache_board.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vaylo {

// The static local is built once on first use, and every caller sees the same six tokens in the
// same order.
const std::array<MatchToken, 6>& matchTokens() {
    static const std::array<MatchToken, 6> tokens = {{
        {QStringLiteral("tea"), QString::fromUtf8("\U0001F375"), QStringLiteral("Tea")},
        {QStringLiteral("book"), QString::fromUtf8("\U0001F4DA"), QStringLiteral("Book")},
        {QStringLiteral("arcade"), QString::fromUtf8("\U0001F3AE"), QStringLiteral("Arcade")},
        {QStringLiteral("museum"), QString::fromUtf8("\U0001F3A8"), QStringLiteral("Museum")},
        {QStringLiteral("market"), QString::fromUtf8("\U0001F6D2"), QStringLiteral("Market")},
        {QStringLiteral("park"), QString::fromUtf8("\U0001F333"), QStringLiteral("Park")},
    }};
    return tokens;
}

int matchCacheColumnsFor(QSizeF size, int count) {
    if (count <= 1)
        return 1;
    // A height of 1 or less is treated as 1, so the aspect ratio never divides by zero. The clamp
    // keeps the logarithm below finite for extreme or zero widths.
    const double height = size.height() <= 1 ? 1.0 : size.height();
    const double aspect = std::clamp(size.width() / height, 0.1, 10.0);
    std::vector<int> candidates;
    // Only exact divisors up to 6 are candidates, so every row is full. For 12 cards they are 2,
    // 3, 4 and 6. For a prime count such as 7 there are none, and the fallback gives 3.
    for (int c = 2; c <= std::min(count, 6); ++c) {
        if (count % c == 0)
            candidates.push_back(c);
    }
    if (candidates.empty())
        return std::min(3, count);
    const auto score = [&](int c) {
        const double rows = std::ceil(static_cast<double>(count) / c);
        // The score is the log-distance between the grid's column-to-row ratio and the area's
        // aspect. For 400x300 (aspect 1.33) and 12 cards, 4 columns give 4/3/1.33 = 1 and a score
        // of 0, which beats 3 columns (0.75/1.33, score 0.58). A 300x500 area (aspect 0.6) picks 3
        // columns instead.
        return std::abs(std::log(c / rows / aspect));
    };
    int best = candidates.front();
    double bestScore = score(best);
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        const double s = score(candidates[i]);
        if (s < bestScore) {  // ties and NaN keep the smaller count
            best = candidates[i];
            bestScore = s;
        }
    }
    return best;
}

MatchCacheBoard::MatchCacheBoard(Scheduler& scheduler, SeededRandom random, Callbacks callbacks)
    : m_scheduler(scheduler), m_random(random), m_callbacks(std::move(callbacks)) {}

MatchCacheBoard::~MatchCacheBoard() {
    cancelPending();
}

void MatchCacheBoard::cancelPending() {
    if (m_pending != 0) {
        m_scheduler.cancel(m_pending);
        m_pending = 0;
    }
}

void MatchCacheBoard::deal() {
    std::vector<MatchToken> deck;
    // Two copies of each token make twelve cards, six pairs.
    for (int round = 0; round < 2; ++round)
        deck.insert(deck.end(), matchTokens().begin(), matchTokens().end());
    // Fisher-Yates, uniform.
    for (std::size_t i = deck.size(); i > 1; --i) {
        // Each step swaps position i-1 with an index drawn from nextBelow(i). The same seed
        // therefore always yields the same deal.
        const auto j = static_cast<std::size_t>(m_random.nextBelow(i));
        std::swap(deck[i - 1], deck[j]);
    }
    dealDeck(std::move(deck));
}

void MatchCacheBoard::dealDeck(std::vector<MatchToken> deck) {
    for (const MatchToken& token : matchTokens()) {
        const auto copies = std::count_if(deck.begin(), deck.end(),
                                          [&](const MatchToken& t) { return t.id == token.id; });
        // The deck is checked before any state is touched, so a rejected deck throws and leaves
        // the current board, and any wait it has pending, as it was.
        if (copies != 2 || deck.size() != 2 * matchTokens().size())
            throw std::invalid_argument("A match deck holds every token exactly twice");
    }
    // The old wait is cancelled and the run guard advanced. If the cancel comes too late, the
    // callback's stale token still makes settle or flipBack return early.
    cancelPending();
    m_deals.beginRun();
    m_deck = std::move(deck);
    m_matched.clear();
    m_faceUp.clear();
    m_moves = 0;
    m_cleared = false;
}

bool MatchCacheBoard::isFaceUp(int index) const {
    return m_matched.count(index) > 0 ||
           std::find(m_faceUp.begin(), m_faceUp.end(), index) != m_faceUp.end();
}

MatchCacheBoard::Tap MatchCacheBoard::tap(int index) {
    // Taps on a cleared board, out-of-range indices, matched or already turned cards, and any tap
    // while a pair is waiting are all ignored. Because of the last check, at most two cards are
    // ever in m_faceUp.
    if (m_cleared || index < 0 || index >= static_cast<int>(m_deck.size()) ||
        m_matched.count(index) > 0 ||
        std::find(m_faceUp.begin(), m_faceUp.end(), index) != m_faceUp.end() ||
        m_faceUp.size() >= 2) {
        return Tap::ignored;
    }
    m_faceUp.push_back(index);
    if (m_faceUp.size() == 1)
        return Tap::first;
    // A move is counted only when the second card turns, not when the pair resolves.
    ++m_moves;
    // The token taken here belongs to the current deal. A later deal invalidates it, so the
    // scheduled lambda does nothing if the board was re-dealt in between.
    const RunGuard::Token deal = m_deals.current();
    const bool same = m_deck[static_cast<std::size_t>(m_faceUp[0])].id ==
                      m_deck[static_cast<std::size_t>(m_faceUp[1])].id;
    if (same)
        m_pending = m_scheduler.scheduleAfter(kSettleMs, [this, deal] { settle(deal); });
    else
        m_pending = m_scheduler.scheduleAfter(kFlipBackMs, [this, deal] { flipBack(deal); });
    return Tap::second;
}

void MatchCacheBoard::settle(const RunGuard::Token& deal) {
    // The timer has already fired, so its id is cleared first and a later cancelPending() does not
    // cancel a spent timer.
    m_pending = 0;
    if (!deal || m_faceUp.size() != 2)
        return;
    m_matched.insert(m_faceUp.begin(), m_faceUp.end());
    m_faceUp.clear();
    // After six settled pairs, m_matched holds all twelve indices and the board is cleared.
    // Further taps are then ignored.
    const bool done = m_matched.size() == m_deck.size();
    if (done)
        m_cleared = true;
    // The callbacks fire in the order matched, cleared, changed, so a listener redrawing on
    // changed already sees the cleared state.
    if (m_callbacks.matched)
        m_callbacks.matched();
    if (done && m_callbacks.cleared)
        m_callbacks.cleared();
    if (m_callbacks.changed)
        m_callbacks.changed();
}

void MatchCacheBoard::flipBack(const RunGuard::Token& deal) {
    m_pending = 0;
    if (!deal)
        return;
    // Both cards of the unmatched pair go face down together. The board's own state is final
    // before changed runs.
    m_faceUp.clear();
    if (m_callbacks.changed)
        m_callbacks.changed();
}

}  // namespace vaylo
