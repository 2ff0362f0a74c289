// A set of dice: one die (single), several of one kind (multi) or a mixed set of at least two
// dice of at least two kinds. die i of a set always means dice()[i], and every per-die list
// (faces, frames, meshes, shadows) follows that order. Immutable; copy freely across threads.
#pragma once

#include "app/tactile/dice_roll_outcome.h"
#include "app/tactile/die_kind.h"
#include "app/tactile/outcome_ticket.h"

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vaylo {

class RandomOutcomeEntropy;

class DiceSpec {
public:
    enum class Form { single, multi, mixed };

    static DiceSpec single(DieKind kind);
    // count dice of kind; a negative count is refused ("count": "Cannot be negative").
    static DiceSpec multi(DieKind kind, int count);
    // Refuses fewer than two dice and dice all of one kind ("dice").
    static DiceSpec mixed(std::vector<DieKind> dice);

    static DiceSpec d6() { return single(DieKind::d6); }
    static DiceSpec d8() { return single(DieKind::d8); }
    static DiceSpec d12() { return single(DieKind::d12); }
    static DiceSpec d20() { return single(DieKind::d20); }
    static DiceSpec twoD6() { return multi(DieKind::d6, 2); }

    // Dice grouped by kind in d6, d8, d12, d20 order; a missing kind counts 0. One die gives the
    // single form, several of one kind the multi form, anything else the mixed form.
    static DiceSpec fromCounts(const std::map<DieKind, int>& counts);

    Form form() const { return m_form; }
    const std::vector<DieKind>& dice() const { return m_dice; }
    int dieCount() const { return static_cast<int>(m_dice.size()); }
    // Dice notation: "2d6 + 1d20", kinds in d6, d8, d12, d20 order, counts always written.
    std::string label() const;
    // All four kinds, in order, zero included.
    std::vector<std::pair<DieKind, int>> counts() const;
    int maxTotal() const;
    bool isHomogeneous() const;

    bool isValidOutcome(const DiceRollOutcome& outcome) const;
    // Same numbers on the same kinds of dice: faces may swap between dice of one kind only.
    bool outcomesEquivalent(const DiceRollOutcome& a, const DiceRollOutcome& b) const;

    // By form and value: a multi set of one d6 is not the single d6.
    bool operator==(const DiceSpec& other) const;
    std::size_t hash() const;
    std::string toString() const;  // "DiceSpec.multi(d6, 2)"

private:
    DiceSpec(Form form, DieKind kind, std::vector<DieKind> dice)
        : m_form(form), m_kind(kind), m_dice(std::move(dice)) {}

    Form m_form;
    // The kind of a single or multi set (kept apart so an empty multi set still has one).
    DieKind m_kind;
    std::vector<DieKind> m_dice;
};

std::string dieListText(const std::vector<DieKind>& dice);  // "[DieKind.d6, DieKind.d20]"

// The ticket of one throw of spec: faces drawn from the entropy's secure source, in die order.
OutcomeTicket<DiceRollOutcome> sampleOutcome(const DiceSpec& spec, RandomOutcomeEntropy& entropy);

}  // namespace vaylo

template <>
struct std::hash<vaylo::DiceSpec> {
    std::size_t operator()(const vaylo::DiceSpec& spec) const { return spec.hash(); }
};
