// Issues outcome tickets from a secure source. One instance per owner (the coin screen, the dice
// controller); its counter only grows, so ids stay unique within a process even when two tickets
// share a microsecond. No seeded generator ever decides a ticket.
//
// Threading: one owner thread; the system source itself is thread-safe.
#pragma once

#include "app/tactile/outcome_ticket.h"
#include "app/tactile/tactile_errors.h"
#include "toolkit/base/secure_random.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vaylo {

class RandomOutcomeEntropy {
public:
    // Microseconds since the epoch; the wall clock unless a test injects one.
    using MicrosClock = std::function<std::int64_t()>;

    // Exclusive upper bound of a presentation seed (31 bits, never 2^31 - 1 itself).
    static constexpr std::int64_t kSeedBound = 2147483647;

    // Both sources the shared system generator, counter 0.
    RandomOutcomeEntropy();
    // Tests pass scripted sources; they must outlive the entropy.
    RandomOutcomeEntropy(SecureRandom& valueRandom, SecureRandom& seedRandom,
                         MicrosClock clock = {});

    std::int64_t counter() const { return m_counter; }

    // A ticket for one of values, picked by a uniform index (the coin passes {true, false}).
    template <class T>
    OutcomeTicket<T> choose(const std::vector<T>& values) {
        if (values.empty()) {
            // A draw below 0 has no meaning; refuse before anything is drawn or counted.
            throw TactileArgumentError("values", "Cannot be empty", "[]");
        }
        const auto index = m_valueRandom->nextBelow(values.size());
        return makeTicket<T>(T(values[index]));
    }

    // One face per die, uniform in 1..sides[i], in the given order.
    OutcomeTicket<std::vector<int>> diceSet(const std::vector<int>& sides);

private:
    template <class T>
    OutcomeTicket<T> makeTicket(T value) {
        ++m_counter;
        const auto seed = static_cast<std::int64_t>(m_seedRandom->nextBelow(kSeedBound));
        return OutcomeTicket<T>{ticketId(seed), std::move(value), seed};
    }
    std::string ticketId(std::int64_t seed) const;

    SecureRandom* m_valueRandom;
    SecureRandom* m_seedRandom;
    MicrosClock m_clock;
    std::int64_t m_counter = 0;
};

}  // namespace vaylo
