/*
 * Draws outcome values and presentation seeds from two secure sources, and names each ticket from
 * the clock, a per-instance counter and the ticket's seed.
 */
#include "app/tactile/random_outcome_entropy.h"

#include "app/tactile/dice_roll_outcome.h"

#include <chrono>

namespace vaylo {

namespace {

std::int64_t wallClockMicros() {
    using namespace std::chrono;
    // Microseconds since the system clock's epoch; this is the default clock when none is
    // injected.
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

RandomOutcomeEntropy::RandomOutcomeEntropy()
    : RandomOutcomeEntropy(SecureRandom::system(), SecureRandom::system()) {}

RandomOutcomeEntropy::RandomOutcomeEntropy(SecureRandom& valueRandom, SecureRandom& seedRandom,
                                           MicrosClock clock)
    : m_valueRandom(&valueRandom),
      m_seedRandom(&seedRandom),
      m_clock(clock ? std::move(clock) : MicrosClock(wallClockMicros)) {}

OutcomeTicket<std::vector<int>> RandomOutcomeEntropy::diceSet(const std::vector<int>& sides) {
    // Both checks come before any draw, so a refused call leaves no trace.
    if (sides.empty()) {
        throw TactileArgumentError("sides", "Cannot be empty", listText(sides));
    }
    for (int s : sides) {
        if (s < 2) {
            throw TactileArgumentError("sides", "Every die must have >= 2", listText(sides));
        }
    }
    std::vector<int> faces;
    faces.reserve(sides.size());
    for (int s : sides) {
        // Adding 1 shifts each draw into the face range 1..s, one draw per die in input order.
        faces.push_back(m_valueRandom->nextInt(s) + 1);
    }
    // All faces are drawn first; only then does makeTicket bump the counter and draw the seed.
    return makeTicket(std::move(faces));
}

std::string RandomOutcomeEntropy::ticketId(std::int64_t seed) const {
    // The counter has already been incremented, so the first ticket uses 1. For example, clock
    // 5000, counter 3 and seed 42 give "5000-3-42".
    return std::to_string(m_clock()) + "-" + std::to_string(m_counter) + "-" + std::to_string(seed);
}

}  // namespace vaylo
