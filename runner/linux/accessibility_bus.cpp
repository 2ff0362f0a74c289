#include "runner/linux/accessibility_bus.h"

#include <QAccessible>

#include <cstdlib>

namespace vaylo::runner {

std::optional<std::string> accessibilityBusOverride(const EnvironmentLookup& environment) {
    if (const auto given = environment(kAccessibilityBusVariable); given && !given->empty())
        return std::nullopt;
    if (sessionBusMayBeReachable(environment))
        return std::nullopt;
    return std::string(kNoAccessibilityBus);
}

bool pointAccessibilityAwayFromAMissingSessionBus() {
    const std::optional<std::string> address = accessibilityBusOverride(processEnvironment());
    if (!address)
        return false;
    return ::setenv(kAccessibilityBusVariable, address->c_str(), 1) == 0;
}

void createAccessibilityBridgeAndRestoreEnvironment() {
    // Asking whether accessibility is active creates the platform's bridge, which takes the
    // address now and connects to it from the event loop.
    QAccessible::isActive();
    qunsetenv(kAccessibilityBusVariable);
}

}  // namespace vaylo::runner
