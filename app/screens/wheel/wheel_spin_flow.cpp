/*
 * Holds the state that lasts from one spin to the next, and redraws the pre-drawn outcome through
 * randomOutcome after every event that changes the options or ends a winner's display.
 */
#include "app/screens/wheel/wheel_spin_flow.h"

#include <algorithm>
#include <string>

#include "app/screens/wheel/wheel_options.h"
#include "toolkit/base/clock.h"

namespace vaylo {

WheelSpinFlow::WheelSpinFlow(const WheelOptions& options, const Clock& clock, std::uint64_t seed)
    : m_options(options), m_clock(clock), m_random(seed) {}

// The index is taken as given, with no range check, unlike optionsChanged.
void WheelSpinFlow::start(int selectedIndex) {
    m_pointerIndex = selectedIndex;
    m_nextOutcome = randomOutcome();
}

void WheelSpinFlow::optionsChanged(int selectedIndex) {
    m_winner.reset();
    m_winnerIndex.reset();
    const int n = m_options.count();
    // For example, 5 options and a selected index of 7 give 4; with no options the pointer is 0.
    m_pointerIndex = n > 0 ? std::clamp(selectedIndex, 0, n - 1) : 0;
    m_nextOutcome = randomOutcome();
}

bool WheelSpinFlow::pointTo(int sliceIndex) {
    if (!m_options.contains(sliceIndex))
        return false;
    m_pointerIndex = sliceIndex;
    return true;
}

// There is no range check: at() gets the index as it is, so the index must name an existing
// option.
void WheelSpinFlow::showWinner(int index) {
    m_pointerIndex = index;
    m_winner = m_options.at(index);
    m_winnerIndex = index;
    m_nextOutcome = randomOutcome();
}

void WheelSpinFlow::dismissWinner() {
    m_winner.reset();
    m_winnerIndex.reset();
    m_nextOutcome = randomOutcome();
}

Wheel3dOutcome WheelSpinFlow::randomOutcome() {
    const int n = m_options.count();
    // max keeps the bound at 1 or more when there are no options, so the draw never gets 0; in
    // that case the label is left unset.
    const int index = m_random.nextInt(std::max(n, 1));
    Wheel3dOutcome outcome;
    outcome.sliceIndex = index;
    if (n > 0)
        outcome.label = m_options.at(index).toStdString();
    // Microseconds since the epoch.
    outcome.requestId = "wheel-" + std::to_string(m_clock.nowUtc().toMSecsSinceEpoch() * 1000);
    return outcome;
}

}  // namespace vaylo
