// Where the libraries that autolaunch a session bus look for one.
#include "tests/toolkit_base/fixed_environment.h"

#include "toolkit/core/session_bus_probe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vaylo {
namespace {

// libdbus runs its own /usr/bin/dbus-launch whatever PATH says: where it is installed a bus can
// always be launched, so there is no "no bus" case to check.
bool systemLauncherInstalled() {
    return QFileInfo(QStringLiteral("/usr/bin/dbus-launch")).isExecutable();
}

// Creates any missing parent folders and then an empty file. When executable is set, the
// permissions become owner read and execute only.
void touch(const QString& path, bool executable = false) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    if (executable)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
}

// Table-driven test. Each row overlays its variables on a base environment, passes it through
// test::fixedEnvironment, and compares sessionBusMayBeReachable with the expected answer.
TEST(SessionBusProbe, LooksWhereTheKeychainLibrariesLook) {
    if (systemLauncherInstalled())
        GTEST_SKIP() << "/usr/bin/dbus-launch is installed: a bus can always be launched";
    QTemporaryDir dir;
    const auto at = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    // Folders without a bus suffix stay empty and stand for places with nothing to find. runbus,
    // cachebus and homebus hold a bus file where each check looks for it.
    for (const char* folder : {"run", "cache", "home", "bin"})
        QDir().mkpath(at(folder));
    touch(at("runbus/bus"));
    touch(at("cachebus/bus"));
    touch(at("homebus/.cache/bus"));
    touch(at("launcher/dbus-launch"), true);
    // The file has the same name as the launcher but no execute permission, so only the permission
    // bit differs between the last two rows.
    touch(at("notexecutable/dbus-launch"));

    using Env = std::map<std::string, std::string>;
    const auto path = [&](const char* name) { return at(name).toStdString(); };
    // HOME points at an empty home and PATH at an empty bin. The base environment alone therefore
    // offers no bus, and the first row expects false.
    const Env base{{"HOME", path("home")}, {"PATH", path("bin")}};
    // Copies the base and assigns each extra entry, so a row that names HOME or PATH replaces the
    // base value rather than adding to it.
    const auto with = [&](Env extra) {
        Env env = base;
        for (auto& [name, value] : extra)
            env[name] = value;
        return env;
    };
    struct Row {
        const char* what;
        Env env;
        bool reachable;
    };
    // Read together, the rows expect this order. Any DBUS_SESSION_BUS_ADDRESS counts, even an
    // empty one. A non-empty XDG_RUNTIME_DIR is the only folder checked. When it is unset or
    // empty, the bus file in XDG_CACHE_HOME counts, then ~/.cache/bus. Independently, an
    // executable dbus-launch on PATH also makes the bus reachable.
    const std::vector<Row> rows{
        {"nothing anywhere", base, false},
        {"an address", with({{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nowhere"}}), true},
        {"an empty address is still tried", with({{"DBUS_SESSION_BUS_ADDRESS", ""}}), true},
        {"runtime folder with a bus", with({{"XDG_RUNTIME_DIR", path("runbus")}}), true},
        {"runtime folder without one; the cache is not looked at",
         with({{"XDG_RUNTIME_DIR", path("run")}, {"XDG_CACHE_HOME", path("cachebus")}}), false},
        {"no runtime folder: GLib's cache folder", with({{"XDG_CACHE_HOME", path("cachebus")}}),
         true},
        {"an empty runtime folder: GLib's cache folder",
         with({{"XDG_RUNTIME_DIR", ""}, {"XDG_CACHE_HOME", path("cachebus")}}), true},
        {"no runtime folder: ~/.cache", with({{"HOME", path("homebus")}}), true},
        {"a launcher on PATH", with({{"PATH", path("bin") + ":" + path("launcher")}}), true},
        {"a launcher that cannot run", with({{"PATH", path("notexecutable")}}), false},
    };
    for (const Row& row : rows) {
        // Tags any failure inside the loop with the row's label.
        SCOPED_TRACE(row.what);
        EXPECT_EQ(sessionBusMayBeReachable(test::fixedEnvironment(row.env)), row.reachable);
    }
}

}  // namespace
}  // namespace vaylo
