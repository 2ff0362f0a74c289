// What the dice set builder holds and decides, without a window: the count of each die kind, the
// finish and the room, the quick sets, and the limits of a set (0 to 5 of a kind, 1 to 6 in all).
// The setup screen owns one and paints it.
#pragma once

#include "app/game/dice_environment.h"
#include "app/game/dice_finish.h"
#include "app/tactile/dice_spec.h"
#include "app/tactile/die_kind.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vaylo {

// What the builder hands back in return mode: the set, the finish and the room.
struct DiceSetupSelection {
    DiceSpec spec;
    DiceFinish finish = DiceFinish::classicWhite;
    const DiceEnvironment* environment = nullptr;  // one of diceEnvironments()
};

struct DicePreset {
    std::map<DieKind, int> counts;
    std::string label;
};

class DiceSetupModel {
public:
    static constexpr int kMaxDice = 6;
    static constexpr int kMaxPerKind = 5;
    static constexpr const char* kTooManyDiceMessage = "Custom sets can contain up to 6 dice.";

    // "1d6", "2d6", "3d6", "5d6", "1d20", "Street mix", in this order.
    static const std::vector<DicePreset>& presets();

    // Without an initial set: two d6. Without a finish: classic white. Without a room: "table".
    DiceSetupModel(const std::optional<DiceSpec>& initialSpec,
                   std::optional<DiceFinish> initialFinish,
                   const DiceEnvironment* initialEnvironment);

    int count(DieKind kind) const;
    int total() const;
    DiceSpec spec() const { return DiceSpec::fromCounts(m_counts); }
    DiceFinish finish() const { return m_finish; }
    const DiceEnvironment& environment() const { return *m_environment; }
    DiceSetupSelection selection() const { return {spec(), m_finish, m_environment}; }

    void selectPreset(const DicePreset& preset);
    // True when the preset's counts equal the current ones for all four kinds.
    bool isPresetSelected(const DicePreset& preset) const;

    enum class ChangeResult { changed, ignored, tooManyDice };
    // delta +1 or -1; a change past a limit is refused (tooManyDice when adding to a full set).
    ChangeResult changeCount(DieKind kind, int delta);
    bool canAdd(DieKind kind) const;
    bool canRemove(DieKind kind) const;

    void chooseFinish(DiceFinish finish) { m_finish = finish; }
    void chooseEnvironment(const DiceEnvironment& room) { m_environment = &room; }

    // "3 / 6 DICE"
    std::string totalText() const;
    // "THROW 2d6" or, in return mode, "USE 1d8 + 1d20".
    std::string actionLabel(bool returnSelection) const;
    // The same without blanks around the plus signs ("USE 1d8+1d20"): every die stays.
    std::string compactActionLabel(bool returnSelection) const;

private:
    std::map<DieKind, int> m_counts;
    DiceFinish m_finish = DiceFinish::classicWhite;
    const DiceEnvironment* m_environment;
};

// The room of diceEnvironments() with this id; the default room for an unknown id.
const DiceEnvironment& diceEnvironmentById(const std::string& id);

}  // namespace vaylo
