/*
 * Applies the set builder's rules to a map of counts per die kind. The constructor gives every
 * kind in kDieKinds an entry before applying the initial set. Only changeCount enforces the
 * per-kind and total limits. selectPreset replaces all counts at once. The label helpers derive
 * their text from spec().
 */
#include "app/screens/dice/dice_setup_model.h"

namespace vaylo {

const std::vector<DicePreset>& DiceSetupModel::presets() {
    static const std::vector<DicePreset> list{
        {{{DieKind::d6, 1}}, "1d6"},
        {{{DieKind::d6, 2}}, "2d6"},
        {{{DieKind::d6, 3}}, "3d6"},
        {{{DieKind::d6, 5}}, "5d6"},
        {{{DieKind::d20, 1}}, "1d20"},
        {{{DieKind::d6, 1}, {DieKind::d8, 1}, {DieKind::d20, 1}}, "Street mix"},
    };
    return list;
}

// A linear scan of the catalogue. An unknown id falls back to the default room instead of failing,
// so callers always get a usable room.
const DiceEnvironment& diceEnvironmentById(const std::string& id) {
    for (const DiceEnvironment& room : diceEnvironments()) {
        if (room.id == id)
            return room;
    }
    return defaultDiceEnvironment();
}

DiceSetupModel::DiceSetupModel(const std::optional<DiceSpec>& initialSpec,
                               std::optional<DiceFinish> initialFinish,
                               const DiceEnvironment* initialEnvironment)
    : m_finish(initialFinish.value_or(DiceFinish::classicWhite)),
      m_environment(initialEnvironment ? &diceEnvironmentById(initialEnvironment->id)
                                       : &defaultDiceEnvironment()) {
    // Zeroes every kind first, so count, total and the preset comparison see all kinds even when
    // the initial set leaves some out.
    for (DieKind kind : kDieKinds)
        m_counts[kind] = 0;
    if (initialSpec) {
        for (const auto& [kind, n] : initialSpec->counts())
            m_counts[kind] = n;
    } else {
        m_counts[DieKind::d6] = 2;
    }
}

int DiceSetupModel::count(DieKind kind) const {
    const auto it = m_counts.find(kind);
    return it == m_counts.end() ? 0 : it->second;
}

int DiceSetupModel::total() const {
    int sum = 0;
    for (const auto& [kind, n] : m_counts)
        sum += n;
    return sum;
}

// Kinds missing from the preset become 0. For example, going from "Street mix" to "2d6" clears the
// d8 and d20 and sets d6 to 2.
void DiceSetupModel::selectPreset(const DicePreset& preset) {
    for (DieKind kind : kDieKinds) {
        const auto it = preset.counts.find(kind);
        m_counts[kind] = it == preset.counts.end() ? 0 : it->second;
    }
}

bool DiceSetupModel::isPresetSelected(const DicePreset& preset) const {
    for (DieKind kind : kDieKinds) {
        const auto it = preset.counts.find(kind);
        if (count(kind) != (it == preset.counts.end() ? 0 : it->second))
            return false;
    }
    return true;
}

// The checks run in order. First, a result outside 0..kMaxPerKind is ignored. Next, adding to a
// set that already holds kMaxDice gives tooManyDice. Last, removing when only one die is left is
// ignored, so the set never becomes empty. With 2 d6 and 4 d20 (6 in all), adding a d6 gives 3,
// which is in range, but the total is 6, so the result is tooManyDice. Adding a sixth d6 to five
// is ignored whatever the total.
DiceSetupModel::ChangeResult DiceSetupModel::changeCount(DieKind kind, int delta) {
    const int next = count(kind) + delta;
    if (next < 0 || next > kMaxPerKind)
        return ChangeResult::ignored;
    if (delta > 0 && total() >= kMaxDice)
        return ChangeResult::tooManyDice;
    if (delta < 0 && total() <= 1)
        return ChangeResult::ignored;
    m_counts[kind] = next;
    return ChangeResult::changed;
}

// canAdd and canRemove use the same limits as changeCount, so a disabled button matches a change
// that would be refused.
bool DiceSetupModel::canAdd(DieKind kind) const {
    return total() < kMaxDice && count(kind) < kMaxPerKind;
}

bool DiceSetupModel::canRemove(DieKind kind) const {
    return total() > 1 && count(kind) > 0;
}

std::string DiceSetupModel::totalText() const {
    return std::to_string(total()) + " / " + std::to_string(kMaxDice) + " DICE";
}

std::string DiceSetupModel::actionLabel(bool returnSelection) const {
    return std::string(returnSelection ? "USE " : "THROW ") + spec().label();
}

std::string DiceSetupModel::compactActionLabel(bool returnSelection) const {
    std::string label = actionLabel(returnSelection);
    // After each replacement the search resumes at the new "+", which cannot start " + ", so every
    // separator is found once. "USE 1d8 + 1d20" becomes "USE 1d8+1d20".
    for (std::size_t at = label.find(" + "); at != std::string::npos; at = label.find(" + ", at))
        label.replace(at, 3, "+");
    return label;
}

}  // namespace vaylo
