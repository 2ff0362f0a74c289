// The suite runs inside a private D-Bus session with its own gnome-keyring daemon, so that the
// real keychain path is exercised without touching the user's keyring. When either cannot be
// started, the keychain tests are skipped with the reason (the others still run).
#include "tests/support/test_end.h"

#include "plugins/secure_storage/encrypted_value_store.h"
#include "tests/secure_storage/keychain_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
constexpr const char* kSessionMarker = "VAYLO_KEYCHAIN_TEST_SESSION";
}

namespace vaylo::test {

std::string g_keychainSkipReason = "the keychain session was not set up";

namespace {

// Whether `name` gets an owner on the session bus within ten seconds.
bool waitForBusName(const QString& name) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        QProcess ask;
        ask.start(
            QStringLiteral("dbus-send"),
            {QStringLiteral("--session"), QStringLiteral("--print-reply"),
             QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
             QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
             QStringLiteral("string:") + name});
        if (ask.waitForFinished(5000) && ask.readAllStandardOutput().contains("boolean true"))
            return true;
        QThread::msleep(50);
    }
    return false;
}

void startKeyringDaemon(const QString& home) {
    if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty()) {
        g_keychainSkipReason = "gnome-keyring-daemon is not installed";
        return;
    }
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        g_keychainSkipReason = "no private D-Bus session (dbus-run-session is missing or failed)";
        return;
    }
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    const QString runtime = home + QStringLiteral("/run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());

    QProcess daemon;
    daemon.start(QStringLiteral("gnome-keyring-daemon"),
                 {QStringLiteral("--unlock"), QStringLiteral("--components=secrets"),
                  QStringLiteral("--daemonize")});
    if (!daemon.waitForStarted(5000)) {
        g_keychainSkipReason = "gnome-keyring-daemon did not start";
        return;
    }
    daemon.write("\n");  // an empty password for the fresh login keyring
    daemon.closeWriteChannel();
    if (!daemon.waitForFinished(10000) || daemon.exitCode() != 0) {
        g_keychainSkipReason =
            "gnome-keyring-daemon failed: " + daemon.readAllStandardError().toStdString();
        return;
    }
    // --daemonize returns once the daemon has forked, which on a busy machine can be before it
    // owns the secrets name; a request then has the bus start a second daemon from its service
    // file, outside this home and locked, which asks for a password nobody types.
    if (!waitForBusName(QStringLiteral("org.freedesktop.secrets"))) {
        g_keychainSkipReason = "gnome-keyring-daemon did not take the secrets name on the bus";
        return;
    }
    g_keychainSkipReason.clear();
}

}  // namespace

// A second process of the suite: writes one value into a store over the shared keychain and
// exits 0 once the store has answered success. Used to start several stores at once.
int storeOne(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    securestorage::EncryptedValueStore store(
        QString::fromLocal8Bit(argv[2]),
        std::make_unique<securestorage::KeychainKeySource>(QString::fromLocal8Bit(argv[3])));
    int code = 3;
    store.handle("write", nlohmann::json{{"key", argv[4]}, {"value", argv[5]}},
                 [&](securestorage::StoreReply reply) {
                     code = reply.ok ? 0 : 2;
                     QCoreApplication::exit(code);
                 });
    if (code == 3)
        app.exec();
    return code;
}

int loadKey(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    securestorage::KeychainKeySource keys(QString::fromLocal8Bit(argv[2]));
    keys.load([](std::optional<QByteArray>, std::string code) {
        QFile maps(QStringLiteral("/proc/self/maps"));
        maps.open(QIODevice::ReadOnly);
        const bool secretLoaded = maps.readAll().contains("libsecret-1");
        std::printf("%s libsecret=%d\n", code.c_str(), secretLoaded ? 1 : 0);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return app.exec();
}

}  // namespace vaylo::test

int main(int argc, char** argv) {
    if (!std::getenv(kSessionMarker) &&
        !QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty()) {
        // Run again inside a private session bus (which ends, with its daemon, after the run).
        setenv(kSessionMarker, "1", 1);
        std::vector<char*> args{const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("dbus-run-session", args.data());
        unsetenv(kSessionMarker);  // exec failed: run here, keychain tests skip
    }
    if (argc == 6 && std::string(argv[1]) == vaylo::test::kStoreOneFlag)
        return vaylo::test::storeOne(argc, argv);
    if (argc == 3 && std::string(argv[1]) == vaylo::test::kLoadKeyFlag)
        return vaylo::test::loadKey(argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VayloTests"));
    QCoreApplication::setApplicationName(QStringLiteral("secure_storage_tests"));
    QTemporaryDir home;
    if (std::getenv(kSessionMarker))
        vaylo::test::startKeyringDaemon(home.path());
    else
        vaylo::test::g_keychainSkipReason = "dbus-run-session is not available";
    ::testing::InitGoogleTest(&argc, argv);
    vaylo::test::finishEachTest();
    return RUN_ALL_TESTS();
}
