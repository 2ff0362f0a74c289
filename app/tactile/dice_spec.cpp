/*
 * Builds and checks dice sets. Each of the three factory forms validates its input, and fromCounts
 * picks single, multi or mixed from per-kind counts walked in kDieKinds order. The resulting die
 * list fixes the die order that outcome checks, labels and sampleOutcome rely on. sampleOutcome
 * turns that list into side counts for the entropy source and wraps the drawn faces in a ticket.
 */
#include "app/tactile/dice_spec.h"

#include "app/tactile/random_outcome_entropy.h"
#include "app/tactile/tactile_errors.h"

#include <algorithm>

namespace vaylo {

namespace {

// Collects the faces shown by dice of one kind and sorts them, so the same numbers on that kind
// compare equal in any die order. Callers first check the outcome's size against dice.
std::vector<int> facesOfKind(const std::vector<DieKind>& dice, const DiceRollOutcome& outcome,
                             DieKind kind) {
    std::vector<int> faces;
    for (std::size_t i = 0; i < dice.size(); ++i) {
        if (dice[i] == kind)
            faces.push_back(outcome.faces()[i]);
    }
    std::sort(faces.begin(), faces.end());
    return faces;
}

// std::map iterates keys in ascending DieKind order, so the text lists kinds as d6, d8, d12, d20.
std::string countsText(const std::map<DieKind, int>& counts) {
    std::string text = "{";
    bool first = true;
    for (const auto& [kind, count] : counts) {
        if (!first)
            text += ", ";
        first = false;
        text += toString(kind) + ": " + std::to_string(count);
    }
    return text + "}";
}

}  // namespace

std::string dieListText(const std::vector<DieKind>& dice) {
    std::string text = "[";
    for (std::size_t i = 0; i < dice.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += toString(dice[i]);
    }
    return text + "]";
}

DiceSpec DiceSpec::single(DieKind kind) {
    return DiceSpec(Form::single, kind, {kind});
}

DiceSpec DiceSpec::multi(DieKind kind, int count) {
    if (count < 0) {
        throw TactileArgumentError("count", "Cannot be negative", std::to_string(count));
    }
    // A count of 0 is accepted and gives an empty multi set that still records its kind.
    return DiceSpec(Form::multi, kind, std::vector<DieKind>(static_cast<std::size_t>(count), kind));
}

DiceSpec DiceSpec::mixed(std::vector<DieKind> dice) {
    if (dice.size() < 2) {
        throw TactileArgumentError("dice", "A mixed set requires at least two dice",
                                   dieListText(dice));
    }
    // Dice all of one kind are refused here so that such sets only exist in the single or multi
    // form.
    if (std::all_of(dice.begin(), dice.end(), [&](DieKind k) { return k == dice.front(); })) {
        throw TactileArgumentError("dice", "Use DiceSpec.multi for matching dice",
                                   dieListText(dice));
    }
    // The first kind is read before dice is moved into the constructor.
    const DieKind first = dice.front();
    return DiceSpec(Form::mixed, first, std::move(dice));
}

DiceSpec DiceSpec::fromCounts(const std::map<DieKind, int>& counts) {
    std::vector<DieKind> dice;
    // Walking kDieKinds rather than the map groups the dice by kind: {d20: 1, d6: 2} builds [d6,
    // d6, d20]. A negative count is reported under the die's name, such as "d8".
    for (DieKind kind : kDieKinds) {
        const auto it = counts.find(kind);
        const int count = it == counts.end() ? 0 : it->second;
        if (count < 0) {
            throw TactileArgumentError(dieName(kind), "Cannot be negative", std::to_string(count));
        }
        dice.insert(dice.end(), static_cast<std::size_t>(count), kind);
    }
    if (dice.empty()) {
        throw TactileArgumentError("counts", "Select at least one die", countsText(counts));
    }
    if (std::all_of(dice.begin(), dice.end(), [&](DieKind k) { return k == dice.front(); })) {
        // One die gives single and several matching dice give multi, so the mixed checks below
        // never see a homogeneous list.
        return dice.size() == 1 ? single(dice.front())
                                : multi(dice.front(), static_cast<int>(dice.size()));
    }
    return mixed(std::move(dice));
}

std::string DiceSpec::label() const {
    std::string text;
    for (const auto& [kind, count] : counts()) {
        // Kinds with no dice are left out, so an empty multi set labels as an empty string.
        if (count == 0)
            continue;
        if (!text.empty())
            text += " + ";
        text += std::to_string(count) + "d" + std::to_string(dieSides(kind));
    }
    return text;
}

std::vector<std::pair<DieKind, int>> DiceSpec::counts() const {
    std::vector<std::pair<DieKind, int>> result;
    for (DieKind kind : kDieKinds) {
        // Each kind is counted separately with std::count, so every one of the four kinds appears,
        // even with 0.
        result.emplace_back(kind, static_cast<int>(std::count(m_dice.begin(), m_dice.end(), kind)));
    }
    return result;
}

int DiceSpec::maxTotal() const {
    int total = 0;
    for (DieKind kind : m_dice)
        total += dieSides(kind);
    return total;
}

bool DiceSpec::isHomogeneous() const {
    // An empty set counts as homogeneous, since all_of over no elements is true.
    return std::all_of(m_dice.begin(), m_dice.end(),
                       [&](DieKind k) { return k == m_dice.front(); });
}

bool DiceSpec::isValidOutcome(const DiceRollOutcome& outcome) const {
    const auto& faces = outcome.faces();
    if (faces.size() != m_dice.size())
        return false;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        // Each face is checked against the sides of the die at the same index, so a 7 is valid on
        // a d8 and invalid on a d6.
        if (faces[i] < 1 || faces[i] > dieSides(m_dice[i]))
            return false;
    }
    return true;
}

bool DiceSpec::outcomesEquivalent(const DiceRollOutcome& a, const DiceRollOutcome& b) const {
    // An invalid outcome is never equivalent, not even to itself.
    if (!isValidOutcome(a) || !isValidOutcome(b))
        return false;
    for (DieKind kind : kDieKinds) {
        // Example: for [d6, d20, d6], the outcomes [2, 7, 5] and [5, 7, 2] match, because the d6
        // faces sort to [2, 5] in both.
        if (facesOfKind(m_dice, a, kind) != facesOfKind(m_dice, b, kind))
            return false;
    }
    return true;
}

bool DiceSpec::operator==(const DiceSpec& other) const {
    // m_form and m_kind take part, so single(d6) and multi(d6, 1) differ even though both hold
    // [d6].
    return m_form == other.m_form && m_kind == other.m_kind && m_dice == other.m_dice;
}

std::size_t DiceSpec::hash() const {
    // Form and kind are folded in as well as the dice, matching what operator== compares.
    std::size_t h = (static_cast<std::size_t>(m_form) + 1) * 7 + static_cast<std::size_t>(m_kind);
    for (DieKind kind : m_dice)
        h = h * 31 + static_cast<std::size_t>(kind);
    return h;
}

std::string DiceSpec::toString() const {
    switch (m_form) {
        case Form::single:
            return "DiceSpec.single(" + dieName(m_kind) + ")";
        case Form::multi:
            return "DiceSpec.multi(" + dieName(m_kind) + ", " + std::to_string(m_dice.size()) + ")";
        case Form::mixed:
            return "DiceSpec.mixed(" + dieListText(m_dice) + ")";
    }
    // Reached only if m_form holds a value outside the three enumerators.
    return "DiceSpec.?";
}

OutcomeTicket<DiceRollOutcome> sampleOutcome(const DiceSpec& spec, RandomOutcomeEntropy& entropy) {
    // Sides are listed in die order, so the drawn value's i-th face belongs to dice()[i].
    std::vector<int> sides;
    sides.reserve(spec.dice().size());
    for (DieKind kind : spec.dice())
        sides.push_back(dieSides(kind));
    auto drawn = entropy.diceSet(sides);
    // The ticket takes the drawn id and presentation seed as they are, with the faces wrapped as
    // an outcome.
    return {drawn.id, DiceRollOutcome(std::move(drawn.value)), drawn.presentationSeed};
}

}  // namespace vaylo
