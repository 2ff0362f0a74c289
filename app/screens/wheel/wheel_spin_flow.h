// One spin after another: the winner of the next spin, drawn before the wheel moves; the option
// under the pointer; and the winner on show with its index. The screen feeds it the stage's
// reports and every change of the options; it knows no widget, sound or service.
//
// The next winner is drawn again at every option change, when a winner is shown and when it is
// dismissed, so a spin never targets an option that no longer exists.
//
// Ownership: reads the options it is given, which must outlive it. Threading: UI thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "app/game/wheel3d_records.h"
#include "toolkit/core/seeded_random.h"

namespace vaylo {

class Clock;
class WheelOptions;

class WheelSpinFlow {
public:
    WheelSpinFlow(const WheelOptions& options, const Clock& clock, std::uint64_t seed);

    // At creation: the pointer on the wheel's selected slice, and the first winner drawn.
    void start(int selectedIndex);
    // The options changed: the winner goes, the pointer stays on an option, and the next winner
    // is drawn again.
    void optionsChanged(int selectedIndex);
    // A detent: the pointer follows a slice inside the options; true when it moved there.
    bool pointTo(int sliceIndex);
    // The winner at `index` (an option's) shows; the next spin's winner is drawn.
    void showWinner(int index);
    // The winner goes; the next spin's winner is drawn again.
    void dismissWinner();

    const Wheel3dOutcome& nextOutcome() const { return m_nextOutcome; }
    int pointerIndex() const { return m_pointerIndex; }
    const std::optional<QString>& winner() const { return m_winner; }
    std::optional<int> winnerIndex() const { return m_winnerIndex; }
    // The screen's generator: the winners, and the shuffles and random ideas of the option edits.
    SeededRandom& random() { return m_random; }

private:
    Wheel3dOutcome randomOutcome();

    const WheelOptions& m_options;
    const Clock& m_clock;
    SeededRandom m_random;
    Wheel3dOutcome m_nextOutcome;
    int m_pointerIndex = 0;
    std::optional<QString> m_winner;
    std::optional<int> m_winnerIndex;
};

}  // namespace vaylo
