/*
 * Derives each try's seed and start settings for the dice and coin searches. DiceTrySelection
 * keeps one dice run as the runs are offered in try order.
 */
#include "app/tactile/plans/throw_search.h"

namespace vaylo {

std::int64_t throwTrySeed(std::int64_t presentationSeed, int tryIndex) {
    // Try 3 from seed 100 gets 100 + 23757 = 23857.
    return presentationSeed + std::int64_t{7919} * tryIndex;
}

DiceTryConfig diceTryConfig(int tryIndex) {
    // Try 5 spins at 1 + 0.06 * 5 = 1.3. From try 18 on, the spin scale is a fixed small value
    // instead.
    if (tryIndex < 18)
        return {false, false, 1.0 + 0.06 * tryIndex};
    if (tryIndex < 27)
        return {true, false, 0.02};
    return {true, true, 0.01};
}

void DiceTrySelection::offer(bool landed, DiceRollTrajectory trajectory) {
    if (m_matched)
        return;
    if (trajectory.matchesTicket) {
        m_matched = true;
        m_last = std::move(trajectory);
        return;
    }
    // Copied, not moved, because the same run is then also moved into m_last.
    if (landed && !m_firstLanded) {
        m_firstLanded = trajectory;
    }
    m_last = std::move(trajectory);
}

DiceRollTrajectory DiceTrySelection::take() {
    if (m_matched)
        return std::move(*m_last);
    if (m_firstLanded)
        return std::move(*m_firstLanded);
    if (m_last)
        return std::move(*m_last);
    return {};
}

CoinTryConfig coinTryConfig(std::int64_t presentationSeed, int tryIndex) {
    const std::int64_t seed = throwTrySeed(presentationSeed, tryIndex);
    // Seed 23857 is odd, so its spin sign is -1. A negative odd seed leaves remainder -1, so it
    // also gets -1.
    return {seed, seed % 2 != 0 ? -1 : 1, 1.0 + 0.15 * tryIndex};
}

}  // namespace vaylo
