// Whether a D-Bus session bus can be found or started from this process. The keychain (the Secret
// Service through libsecret and GLib, KWallet through libdbus), the desktop settings portal and
// Qt's accessibility bridge all need one. Without any, those libraries still try to autolaunch a
// bus: they fork and run `dbus-launch` along PATH, which costs a start-up many milliseconds only
// to fail.
//
// The answer follows where both libraries look, and errs towards "maybe": a bus address in
// DBUS_SESSION_BUS_ADDRESS (even an empty one, which they try as it stands); a "bus" entry in the
// user's runtime folder ($XDG_RUNTIME_DIR, or GLib's fallback when it is unset or empty: the user
// cache folder, $XDG_CACHE_HOME or ~/.cache); or a `dbus-launch` they could run (libdbus's fixed
// /usr/bin/dbus-launch, and every PATH folder, an empty entry meaning the current folder, GLib's
// "/bin:/usr/bin:." when PATH is unset).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vaylo {

// Reads one environment variable: none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// This process's environment.
EnvironmentLookup processEnvironment();

bool sessionBusMayBeReachable(const EnvironmentLookup& environment);

// The same over this process's environment.
bool sessionBusMayBeReachable();

}  // namespace vaylo
