// Qt's accessibility bridge finds the AT-SPI bus through the D-Bus session bus. Where no session
// bus can be found or started there is no AT-SPI bus either, yet asking for one has libdbus fork
// and try to run dbus-launch along PATH, and the first window waits about 10 ms for that to fail.
// There the bridge is handed an AT-SPI address of its own, one that refuses at once, for as long
// as it takes to create it; the environment is then put back as it was, so the processes the
// program starts see the one it was given.
#pragma once

#include "toolkit/core/session_bus_probe.h"

#include <optional>
#include <string>

namespace vaylo::runner {

inline constexpr const char* kAccessibilityBusVariable = "AT_SPI_BUS_ADDRESS";
// A valid address at which no bus ever answers.
inline constexpr const char* kNoAccessibilityBus = "unix:path=/dev/null";

// The AT-SPI address to hand the bridge in this environment: none where the user gave one (Qt
// takes a non-empty one as it stands) or where a session bus may be reachable.
std::optional<std::string> accessibilityBusOverride(const EnvironmentLookup& environment);

// Sets the address where accessibilityBusOverride asks for one. Call it before the QApplication
// exists, while no other thread reads the environment; true when it set one.
bool pointAccessibilityAwayFromAMissingSessionBus();

// Once the QApplication exists: creates the accessibility bridge, which reads the address, and
// takes the address out of the environment again.
void createAccessibilityBridgeAndRestoreEnvironment();

}  // namespace vaylo::runner
