/*
 * Holds the wheel's option list: it seeds the list from the catalogue when none is given, and it
 * enforces the cap and the rule for removing a winner.
 */
#include "app/screens/wheel/wheel_options.h"

#include <QRandomGenerator>
#include <string>

#include "app/data/adventure_catalog.h"
#include "toolkit/core/seeded_random.h"

namespace vaylo {

WheelOptions::WheelOptions(QStringList initial) {
    if (!initial.isEmpty()) {
        m_options = std::move(initial);
        return;
    }
    // A generator of its own, so the screen's draws stay independent of the start options.
    SeededRandom startRandom(QRandomGenerator::system()->generate64());
    for (const std::string& name : randomActivityOptions(startRandom))
        m_options << QString::fromStdString(name);
}

void WheelOptions::edit(const std::function<void(QStringList&)>& edit) {
    edit(m_options);
    // An edit may add past the cap, and the tail is then cut: 35 options keep the first 32.
    if (m_options.size() > kMaxOptions)
        m_options = m_options.mid(0, kMaxOptions);
}

bool WheelOptions::removeWinner(int index) {
    // With exactly two options the winner stays, so removal never takes the wheel below two.
    if (!m_removeWinnerAfterSpin || count() <= kMinOptions || !contains(index))
        return false;
    m_options.removeAt(index);
    return true;
}

}  // namespace vaylo
