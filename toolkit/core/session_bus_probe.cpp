/*
 * Decides, without connecting, whether a D-Bus session bus could be found or autolaunched. It
 * checks in turn a bus address variable, a bus socket entry in the runtime or cache folder, and a
 * runnable dbus-launch, and stops at the first hit. All environment reads go through an
 * EnvironmentLookup, so a caller can pass a fake environment while the file checks still use the
 * real filesystem. The overload with no arguments uses the process environment.
 */
#include "toolkit/core/session_bus_probe.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace vaylo {

namespace {

constexpr const char* kLauncher = "dbus-launch";
// libdbus tries its build's own copy before searching PATH.
constexpr const char* kLibdbusLauncher = "/usr/bin/dbus-launch";
// GLib's search path when PATH is unset (the C library's execvp uses a subset of it).
constexpr const char* kDefaultSearchPath = "/bin:/usr/bin:.";

bool entryExists(const std::string& path) {
    struct stat info {};
    // lstat rather than stat is used, so a dangling symlink still counts as present.
    return ::lstat(path.c_str(), &info) == 0;
}

bool launcherIn(const std::string& folder) {
    // An empty PATH entry means the current folder, so "" checks ./dbus-launch.
    const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + kLauncher;
    return ::access(path.c_str(), X_OK) == 0;
}

std::string nonEmpty(const std::optional<std::string>& value) {
    return value ? *value : std::string();
}

// GLib's home folder: $HOME, else the password database's.
std::string homeFolder(const EnvironmentLookup& environment) {
    // An empty HOME counts as unset and falls through to the password database.
    if (const auto home = environment("HOME"); home && !home->empty())
        return *home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return {};
}

std::vector<std::string> busSocketCandidates(const EnvironmentLookup& environment) {
    std::vector<std::string> candidates;
    const auto runtime = environment("XDG_RUNTIME_DIR");
    if (runtime)  // libdbus looks there when it is set at all, even empty
        candidates.push_back(*runtime + "/bus");
    // When XDG_RUNTIME_DIR is unset or empty, the cache folder is tried. For example, with
    // XDG_CACHE_HOME unset and HOME=/home/u, the candidate is /home/u/.cache/bus.
    if (!runtime || runtime->empty()) {
        // GLib's runtime folder falls back to the user cache folder.
        std::string cache = nonEmpty(environment("XDG_CACHE_HOME"));
        if (cache.empty()) {
            const std::string home = homeFolder(environment);
            if (!home.empty())
                cache = home + "/.cache";
        }
        if (!cache.empty())
            candidates.push_back(cache + "/bus");
    }
    return candidates;
}

bool launcherOnPath(const EnvironmentLookup& environment) {
    if (::access(kLibdbusLauncher, X_OK) == 0)
        return true;
    const auto path = environment("PATH");
    // An unset PATH uses the default search path. A PATH that is set but empty is searched as one
    // empty entry, which is the current folder.
    const std::string search = path ? *path : std::string(kDefaultSearchPath);
    std::string::size_type start = 0;
    while (true) {
        const auto end = search.find(':', start);
        // The last segment has no colon after it, so substr takes the rest of the string; a
        // trailing colon gives a final empty entry.
        if (launcherIn(search.substr(start, end == std::string::npos ? end : end - start)))
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

}  // namespace

bool sessionBusMayBeReachable(const EnvironmentLookup& environment) {
    if (environment("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    for (const std::string& socket : busSocketCandidates(environment))
        if (entryExists(socket))
            return true;
    return launcherOnPath(environment);
}

EnvironmentLookup processEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr)
            return std::nullopt;
        return std::string(value);
    };
}

bool sessionBusMayBeReachable() {
    return sessionBusMayBeReachable(processEnvironment());
}

}  // namespace vaylo
