#include "app/tactile/random_outcome_entropy.h"

#include <gtest/gtest.h>
#include "toolkit/core/seeded_random.h"

#include <array>
#include <cstdint>
#include <limits>
#include <span>

namespace vaylo {
namespace {

// Deterministic stand-in for the secure source; counts draws so refusals can prove none happened.
class SeededSource : public SecureRandom {
public:
    explicit SeededSource(std::uint64_t seed) : m_random(seed) {}
    int draws = 0;

protected:
    void fillBytes(std::span<std::byte> out) override {
        ++draws;
        for (auto& b : out)
            b = static_cast<std::byte>(m_random.nextU64());
    }

private:
    SeededRandom m_random;
};

// Hands out the given bytes, one value per byte of output.
class ConstantSource : public SecureRandom {
public:
    explicit ConstantSource(std::byte value) : m_value(value) {}

protected:
    void fillBytes(std::span<std::byte> out) override {
        for (auto& b : out)
            b = m_value;
    }

private:
    std::byte m_value;
};

RandomOutcomeEntropy seededEntropy(SecureRandom& source,
                                   std::int64_t clockMicros = 1700000000123456) {
    return RandomOutcomeEntropy(source, source, [clockMicros] { return clockMicros; });
}

// Pearson's statistic of observed counts against a uniform expectation.
template <std::size_t N>
double chiSquare(const std::array<int, N>& counts, int total) {
    const double expected = static_cast<double>(total) / N;
    double sum = 0.0;
    for (int c : counts)
        sum += (c - expected) * (c - expected) / expected;
    return sum;
}

TEST(RandomOutcomeEntropy, TicketIdsCountUpAndCarryTimeCounterAndSeed) {
    SeededSource source(7);
    auto entropy = seededEntropy(source);
    const auto first = entropy.choose<bool>({true, false});
    const auto second = entropy.diceSet({6, 6});
    EXPECT_EQ(entropy.counter(), 2);
    EXPECT_EQ(first.id, "1700000000123456-1-" + std::to_string(first.presentationSeed));
    EXPECT_EQ(second.id, "1700000000123456-2-" + std::to_string(second.presentationSeed));
    for (const auto seed : {first.presentationSeed, second.presentationSeed}) {
        EXPECT_GE(seed, 0);
        EXPECT_LT(seed, 2147483647);
    }
}

TEST(RandomOutcomeEntropy, SeedIsNeverTheTopOf31Bits) {
    // The largest possible word maps to the largest allowed seed, not to 2^31 - 1.
    ConstantSource top(std::byte{0xFF});
    auto entropy = seededEntropy(top);
    const auto ticket = entropy.diceSet({6, 20});
    EXPECT_EQ(ticket.presentationSeed, 2147483646);
    EXPECT_EQ(ticket.value, (std::vector<int>{6, 20}));
}

TEST(RandomOutcomeEntropy, WallClockIdIsCurrentMicroseconds) {
    RandomOutcomeEntropy entropy;
    const auto ticket = entropy.choose<bool>({true, false});
    const auto micros = std::stoll(ticket.id.substr(0, ticket.id.find('-')));
    // Any time after 2020 in microseconds has 16 digits; milliseconds would have 13.
    EXPECT_GT(micros, 1577836800000000LL);
}

TEST(RandomOutcomeEntropy, RefusedDrawsLeaveNoTrace) {
    struct Case {
        std::vector<int> sides;
        const char* message;
        const char* value;
    };
    const Case cases[] = {
        {{}, "Cannot be empty", "[]"},
        {{6, 1}, "Every die must have >= 2", "[6, 1]"},
        {{0}, "Every die must have >= 2", "[0]"},
    };
    for (const auto& c : cases) {
        SeededSource source(1);
        auto entropy = seededEntropy(source);
        try {
            entropy.diceSet(c.sides);
            ADD_FAILURE() << "accepted " << c.value;
        } catch (const TactileArgumentError& e) {
            EXPECT_EQ(e.name(), "sides");
            EXPECT_EQ(e.message(), c.message);
            EXPECT_EQ(e.value(), c.value);
        }
        EXPECT_EQ(entropy.counter(), 0);
        EXPECT_EQ(source.draws, 0);
    }
    SeededSource source(1);
    auto entropy = seededEntropy(source);
    EXPECT_THROW(entropy.choose<int>({}), TactileArgumentError);
    EXPECT_EQ(entropy.counter(), 0);
}

TEST(RandomOutcomeEntropy, SystemDrawsAreUniformInRange) {
    // The real secure source: faces of a d6 and of a d20, coin sides and seed buckets must be
    // uniform. Critical values are for p = 1e-7, so a sound source practically never fails.
    RandomOutcomeEntropy entropy;
    constexpr int kThrows = 30000;
    std::array<int, 6> d6{};
    std::array<int, 20> d20{};
    std::array<int, 2> coin{};
    std::array<int, 16> seeds{};
    for (int i = 0; i < kThrows; ++i) {
        const auto ticket = entropy.diceSet({6, 20});
        ASSERT_EQ(ticket.value.size(), 2u);
        ASSERT_GE(ticket.value[0], 1);
        ASSERT_LE(ticket.value[0], 6);
        ASSERT_GE(ticket.value[1], 1);
        ASSERT_LE(ticket.value[1], 20);
        ++d6[ticket.value[0] - 1];
        ++d20[ticket.value[1] - 1];
        ++seeds[ticket.presentationSeed * 16 / 2147483647];
        ++coin[entropy.choose<bool>({true, false}).value ? 0 : 1];
    }
    EXPECT_LT(chiSquare(d6, kThrows), 40.9);     // 5 degrees of freedom
    EXPECT_LT(chiSquare(d20, kThrows), 69.8);    // 19
    EXPECT_LT(chiSquare(coin, kThrows), 28.4);   // 1
    EXPECT_LT(chiSquare(seeds, kThrows), 62.3);  // 15
}

}  // namespace
}  // namespace vaylo
