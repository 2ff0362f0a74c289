// The try schedules of the throw searches and the rule that picks the run to keep. Seeds are
// computed in 64 bits: a presentation seed near 2^31 plus 7919 per try would overflow 32.
#pragma once

#include "app/tactile/plans/dice_roll_trajectory.h"

#include <cstdint>
#include <optional>

namespace vaylo {

// presentationSeed + 7919 * tryIndex, without overflow.
std::int64_t throwTrySeed(std::int64_t presentationSeed, int tryIndex);

inline constexpr int kDiceSearchTries = 36;

// How dice try i of a search starts: 0-17 free throws with growing spin, 18-26 on the ticket's
// faces, 27-35 on the ticket's faces dropped gently.
struct DiceTryConfig {
    bool startOnTicketFaces = false;
    bool gentleDrop = false;
    double spinScale = 1.0;
};
DiceTryConfig diceTryConfig(int tryIndex);

// Keeps the first run that matches the ticket; without one, the first that landed; without that,
// the last offered.
class DiceTrySelection {
public:
    // Offer the runs in try order; stop offering once done() is true.
    void offer(bool landed, DiceRollTrajectory trajectory);
    bool done() const { return m_matched; }
    // The kept trajectory (empty when nothing was offered).
    DiceRollTrajectory take();

private:
    bool m_matched = false;
    std::optional<DiceRollTrajectory> m_firstLanded;
    std::optional<DiceRollTrajectory> m_last;
};

inline constexpr int kCoinSearchTries = 24;

// Coin try i: its seed, spin sign (-1 for an odd seed) and spin scale 1 + 0.15 i.
struct CoinTryConfig {
    std::int64_t seed = 0;
    int spinSign = 1;
    double spinScale = 1.0;
};
CoinTryConfig coinTryConfig(std::int64_t presentationSeed, int tryIndex);

}  // namespace vaylo
