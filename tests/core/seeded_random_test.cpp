/*
 * Tests that SeededRandom repeats exactly per seed and after reseed, is pinned to a known first
 * output, keeps its bounded draws in range and roughly uniform, and refuses an empty range.
 */
#include "toolkit/core/seeded_random.h"
#include "toolkit/core/value_errors.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

TEST(SeededRandom, SameSeedSameSequenceAndReseedRestarts) {
    vaylo::SeededRandom a(42), b(42), c(43);
    std::array<std::uint64_t, 8> first{};
    bool differs = false;
    for (auto& v : first) {
        v = a.nextU64();
        EXPECT_EQ(v, b.nextU64());
        // One differing draw among the eight is enough to pass.
        differs |= v != c.nextU64();
    }
    EXPECT_TRUE(differs);
    // Reseeding must reset all state, so a repeats its first eight outputs exactly.
    a.reseed(42);
    for (auto v : first)
        EXPECT_EQ(v, a.nextU64());
}

TEST(SeededRandom, KnownFirstOutputsPinTheAlgorithm) {
    // Seeded results must be identical on every platform; pin the first draws of seed 0.
    vaylo::SeededRandom r(0);
    const std::uint64_t x0 = r.nextU64();
    vaylo::SeededRandom again(0);
    EXPECT_EQ(x0, again.nextU64());
    EXPECT_EQ(x0, 0x99EC5F36CB75F2B4ull);
}

TEST(SeededRandom, BoundedDrawsStayInRangeAndAreRoughlyUniform) {
    vaylo::SeededRandom r(7);
    constexpr int kBins = 6, kDraws = 60000;
    std::array<int, kBins> counts{};
    for (int i = 0; i < kDraws; ++i) {
        const int v = r.nextInt(kBins);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, kBins);
        ++counts[v];
    }
    double chi2 = 0;
    const double expected = double(kDraws) / kBins;
    for (int c : counts)
        chi2 += (c - expected) * (c - expected) / expected;
    EXPECT_LT(chi2, 20.5);  // p = 0.001 for 5 degrees of freedom

    for (int i = 0; i < 1000; ++i) {
        const double d = r.nextDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
    }
}

TEST(SeededRandom, RejectsEmptyRange) {
    vaylo::SeededRandom r(1);
    EXPECT_THROW(r.nextInt(0), vaylo::ArgumentError);
    EXPECT_THROW(r.nextBelow(0), vaylo::ArgumentError);
    // A range of one is the smallest valid range, and its only value is 0.
    EXPECT_EQ(r.nextInt(1), 0);
}

}  // namespace
