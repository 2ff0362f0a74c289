/*
 * Checks how DiceSpec is built and validated, its labels, counts and text forms, its equality and
 * hashing, and the rules for valid and equivalent outcomes, plus the behaviour of DiceRollOutcome
 * on its own. Invalid input is checked through expectArgumentError, which needs an exact error
 * name, message and printed value. Sampling is driven by a SecureRandom subclass fed from a fixed
 * seed, so the 500 sampled tickets come out the same on every run.
 */
#include "app/tactile/dice_spec.h"
#include "app/tactile/random_outcome_entropy.h"
#include "app/tactile/tactile_errors.h"

#include <gtest/gtest.h>
#include "toolkit/core/seeded_random.h"

#include <functional>
#include <span>
#include <unordered_set>

namespace vaylo {
namespace {

using K = DieKind;

// Fails the test when call returns normally. Exceptions of any other type are not caught, and
// gtest reports them as failures of the test.
void expectArgumentError(const std::function<void()>& call, const std::string& name,
                         const std::string& message, const std::string& value) {
    try {
        call();
        ADD_FAILURE() << "no error for " << name << ": " << message;
    } catch (const TactileArgumentError& e) {
        EXPECT_EQ(e.name(), name);
        EXPECT_EQ(e.message(), message);
        EXPECT_EQ(e.value(), value);
    }
}

TEST(DiceSpec, FromCountsPicksTheFormAndGroupsByKind) {
    // A single kind with count 2 builds the same spec as twoD6, and a lone d20 next to a zero d6
    // collapses to the single d20 form.
    EXPECT_EQ(DiceSpec::fromCounts({{K::d6, 2}}), DiceSpec::twoD6());
    EXPECT_EQ(DiceSpec::fromCounts({{K::d20, 1}, {K::d6, 0}}), DiceSpec::d20());
    const auto mixed = DiceSpec::fromCounts({{K::d20, 1}, {K::d6, 1}, {K::d8, 1}});
    EXPECT_EQ(mixed.form(), DiceSpec::Form::mixed);
    // Mixed dice are ordered d6, d8, d12, d20 whatever the input order; maxTotal is 6 + 8 + 20 =
    // 34.
    EXPECT_EQ(mixed.dice(), (std::vector<K>{K::d6, K::d8, K::d20}));
    EXPECT_EQ(mixed.maxTotal(), 34);
    EXPECT_FALSE(mixed.isHomogeneous());
    EXPECT_EQ(DiceSpec::fromCounts({{K::d12, 2}, {K::d6, 1}}).dice(),
              (std::vector<K>{K::d6, K::d12, K::d12}));
}

TEST(DiceSpec, RefusesBadCountsAndMixedSetsWithTheirMessages) {
    expectArgumentError([] { DiceSpec::fromCounts({}); }, "counts", "Select at least one die",
                        "{}");
    expectArgumentError(
        [] {
            DiceSpec::fromCounts({{K::d6, 0}, {K::d20, 0}});
        },
        "counts", "Select at least one die", "{DieKind.d6: 0, DieKind.d20: 0}");
    expectArgumentError(
        [] {
            // A negative count names its own kind in the error, not the parameter.
            DiceSpec::fromCounts({{K::d6, 1}, {K::d12, -1}});
        },
        "d12", "Cannot be negative", "-1");
    // A negative count fails before later kinds are looked at.
    expectArgumentError(
        [] {
            DiceSpec::fromCounts({{K::d8, -2}, {K::d20, -1}});
        },
        "d8", "Cannot be negative", "-2");
    // A mixed set needs at least two dice and must not be all one kind; matching dice belong in
    // multi.
    expectArgumentError([] { DiceSpec::mixed({K::d6}); }, "dice",
                        "A mixed set requires at least two dice", "[DieKind.d6]");
    expectArgumentError(
        [] {
            DiceSpec::mixed({K::d8, K::d8});
        },
        "dice", "Use DiceSpec.multi for matching dice", "[DieKind.d8, DieKind.d8]");
    // multi rejects only negative counts: a count of 0 is accepted further down.
    expectArgumentError([] { DiceSpec::multi(K::d6, -1); }, "count", "Cannot be negative", "-1");
}

TEST(DiceSpec, LabelsCountsAndTextForms) {
    struct Case {
        DiceSpec spec;
        const char* label;
        const char* text;
        std::vector<int> counts;
    };
    // Labels group dice by kind in ascending kind order ("2d6 + 1d20"), while toString keeps the
    // order given. multi(d6, 1) shares the label "1d6" with d6() but prints differently.
    const Case cases[] = {
        {DiceSpec::d6(), "1d6", "DiceSpec.single(d6)", {1, 0, 0, 0}},
        {DiceSpec::twoD6(), "2d6", "DiceSpec.multi(d6, 2)", {2, 0, 0, 0}},
        {DiceSpec::multi(K::d6, 1), "1d6", "DiceSpec.multi(d6, 1)", {1, 0, 0, 0}},
        {DiceSpec::mixed({K::d20, K::d6, K::d6}),
         "2d6 + 1d20",
         "DiceSpec.mixed([DieKind.d20, DieKind.d6, DieKind.d6])",
         {2, 0, 0, 1}},
        {DiceSpec::mixed({K::d20, K::d8, K::d6}),
         "1d6 + 1d8 + 1d20",
         "DiceSpec.mixed([DieKind.d20, DieKind.d8, DieKind.d6])",
         {1, 1, 0, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.spec.label(), c.label);
        EXPECT_EQ(c.spec.toString(), c.text);
        const auto counts = c.spec.counts();
        // counts always lists all four kinds in kDieKinds order, zeros included.
        ASSERT_EQ(counts.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(counts[i].first, kDieKinds[i]);
            EXPECT_EQ(counts[i].second, c.counts[i]) << c.label;
        }
    }
    EXPECT_EQ(DiceSpec::twoD6().maxTotal(), 12);
}

TEST(DiceSpec, EqualityIsByFormAndValue) {
    // Equality takes the form into account, so a multi of one d6 differs from the single d6 even
    // though their dice match.
    EXPECT_NE(DiceSpec::multi(K::d6, 1), DiceSpec::d6());
    EXPECT_EQ(DiceSpec::multi(K::d6, 1).dice(), DiceSpec::d6().dice());
    EXPECT_NE(DiceSpec::multi(K::d6, 0), DiceSpec::multi(K::d8, 0));
    EXPECT_NE(DiceSpec::twoD6(), DiceSpec::multi(K::d6, 3));
    EXPECT_EQ(DiceSpec::mixed({K::d6, K::d8}), DiceSpec::mixed({K::d6, K::d8}));
    // Mixed sets compare by position, so order matters.
    EXPECT_NE(DiceSpec::mixed({K::d6, K::d8}), DiceSpec::mixed({K::d8, K::d6}));
    std::unordered_set<DiceSpec> set{DiceSpec::twoD6(), DiceSpec::multi(K::d6, 2),
                                     DiceSpec::mixed({K::d6, K::d8}),
                                     DiceSpec::mixed({K::d6, K::d8})};
    // twoD6 equals multi(d6, 2) and the two mixed sets are equal, leaving 2 elements; this relies
    // on std::hash<DiceSpec> agreeing with equality.
    EXPECT_EQ(set.size(), 2u);
}

TEST(DiceSpec, ValidityAndEquivalenceOfOutcomes) {
    const auto twoD6 = DiceSpec::twoD6();
    const auto mixed = DiceSpec::mixed({K::d6, K::d20});
    const auto threeD6 = DiceSpec::multi(K::d6, 3);
    const auto d6d8 = DiceSpec::mixed({K::d6, K::d8});
    using O = DiceRollOutcome;
    // A valid outcome has exactly one face per die, each from 1 to that die's side count.
    EXPECT_FALSE(twoD6.isValidOutcome(O({3})));
    EXPECT_FALSE(twoD6.isValidOutcome(O({3, 4, 5})));
    EXPECT_FALSE(twoD6.isValidOutcome(O({0, 4})));
    EXPECT_FALSE(twoD6.isValidOutcome(O({7, 4})));
    EXPECT_TRUE(DiceSpec::d20().isValidOutcome(O({20})));
    // Faces swap between dice of one kind only.
    EXPECT_TRUE(threeD6.outcomesEquivalent(O({1, 5, 5}), O({5, 1, 5})));
    EXPECT_FALSE(threeD6.outcomesEquivalent(O({1, 5, 5}), O({1, 1, 5})));
    EXPECT_TRUE(mixed.outcomesEquivalent(O({3, 17}), O({3, 17})));
    EXPECT_FALSE(mixed.outcomesEquivalent(O({3, 17}), O({17, 3})));
    // Outcomes compare by sorted faces, but equivalence under a spec is positional whenever the
    // swapped dice differ in kind.
    EXPECT_EQ(O({2, 5}), O({5, 2}));
    EXPECT_TRUE(twoD6.outcomesEquivalent(O({2, 5}), O({5, 2})));
    EXPECT_FALSE(d6d8.outcomesEquivalent(O({2, 5}), O({5, 2})));
    EXPECT_TRUE(d6d8.outcomesEquivalent(O({2, 5}), O({2, 5})));
    // An invalid side is never equivalent, even to itself.
    EXPECT_FALSE(twoD6.outcomesEquivalent(O({7, 1}), O({7, 1})));
}

TEST(DiceRollOutcome, TotalsSortsAndHashesByTheSortedFaces) {
    // An empty outcome totals 0.
    EXPECT_EQ(DiceRollOutcome().total(), 0);
    const DiceRollOutcome drawn({5, 3});
    EXPECT_EQ(drawn.sortedFaces(), (std::vector<int>{3, 5}));
    EXPECT_EQ(drawn.faces(), (std::vector<int>{5, 3}));
    EXPECT_EQ(drawn.toString(), "DiceRollOutcome([5, 3], total 8)");
    // The hash comes from the sorted faces, so drawn order does not affect it.
    EXPECT_EQ(drawn.hash(), DiceRollOutcome({3, 5}).hash());
    // Both hold a 2 and a 5, but as different multisets they are unequal.
    EXPECT_NE(DiceRollOutcome({2, 2, 5}), DiceRollOutcome({2, 5, 5}));
}

// Makes sampling repeatable: each requested byte is the low byte of the next draw from a generator
// seeded with 42.
class Seeded : public SecureRandom {
protected:
    void fillBytes(std::span<std::byte> out) override {
        for (auto& b : out)
            b = static_cast<std::byte>(m_random.nextU64());
    }

private:
    SeededRandom m_random{42};
};

TEST(DiceSpec, SampledTicketsFollowTheDiceOrder) {
    Seeded source;
    // The same source is passed for both sources, and the callback's 5 becomes the prefix of every
    // ticket id.
    RandomOutcomeEntropy entropy(source, source, [] { return 5; });
    const auto spec = DiceSpec::mixed({K::d20, K::d6, K::d20, K::d8});
    for (int i = 0; i < 500; ++i) {
        const auto ticket = sampleOutcome(spec, entropy);
        ASSERT_TRUE(spec.isValidOutcome(ticket.value)) << ticket.value.toString();
        // Ids read prefix-count-seed, with the count starting at 1 and rising by one per sample on
        // the same entropy.
        EXPECT_EQ(ticket.id,
                  "5-" + std::to_string(i + 1) + "-" + std::to_string(ticket.presentationSeed));
    }
}

}  // namespace
}  // namespace vaylo
