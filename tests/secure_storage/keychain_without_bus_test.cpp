// What the keychain answers where no session bus can be found, and that it looks for one where
// only the runtime folder announces it.
#include "app/platform/secure_storage.h"
#include "plugins/secure_storage/encrypted_value_store.h"
#include "tests/account/account_test_harness.h"
#include "tests/secure_storage/keychain_session.h"
#include "toolkit/base/channel_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace vaylo {
namespace {

using securestorage::EncryptedValueStore;
using securestorage::KeychainKeySource;
using securestorage::StoreReply;

// libdbus runs its own /usr/bin/dbus-launch whatever PATH says: where it is installed a bus can
// always be launched, so there is no "no bus" case to check.
bool systemLauncherInstalled() {
    return QFileInfo(QStringLiteral("/usr/bin/dbus-launch")).isExecutable();
}

// The real keychain is up in this session, yet with no bus to be found the key source must not
// reach for it and answers as the keychain does without a bus.
TEST(SecureStorageKeychain, WithoutABusTheKeychainIsNotAsked) {
    if (!test::g_keychainSkipReason.empty())
        GTEST_SKIP() << "keychain not available: " << test::g_keychainSkipReason;
    const QString service = QStringLiteral("com.brindlesoftware.vaylo.secure_storage.nobus");
    QTemporaryDir dir;
    int probes = 0;
    {
        EncryptedValueStore store(dir.path(), std::make_unique<KeychainKeySource>(service, [&] {
                                      ++probes;
                                      return false;
                                  }));
        std::vector<StoreReply> replies;
        store.handle("write", nlohmann::json{{"key", "k"}, {"value", "v"}},
                     [&](StoreReply reply) { replies.push_back(reply); });
        EXPECT_TRUE(replies.empty());  // answered from the event loop, like a keychain job
        for (int i = 0; i < 100 && replies.empty(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_FALSE(replies[0].ok);
        EXPECT_EQ(replies[0].code, "keychain-unavailable");
        EXPECT_EQ(replies[0].message, "The system keychain is not available");
        EXPECT_EQ(probes, 1);
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// One load of the real key source in a process of its own, with exactly the given environment.
std::string loadKeyIn(const QProcessEnvironment& environment) {
    QProcess process;
    QProcessEnvironment env = environment;
    env.insert(QStringLiteral("VAYLO_KEYCHAIN_TEST_SESSION"), QStringLiteral("1"));  // no re-run
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(),
                  {QString::fromLatin1(test::kLoadKeyFlag),
                   QStringLiteral("com.brindlesoftware.vaylo.secure_storage.probe")});
    if (!process.waitForFinished(60000))
        return "timed out";
    return process.readAllStandardOutput().trimmed().toStdString();
}

TEST(SecureStorageKeychainProcess, NoBusAnywhereIsUnavailableWithoutTheKeychainLibrary) {
    if (systemLauncherInstalled())
        GTEST_SKIP() << "/usr/bin/dbus-launch is installed: a bus can always be launched";
    QTemporaryDir dir;
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("PATH"), dir.path());  // no dbus-launch
    EXPECT_EQ(loadKeyIn(env), "keychain-unavailable libsecret=0");
}

// A bus that only the runtime folder announces: the keychain is asked there (and, with no
// Secret Service on that bus, has no key to give).
TEST(SecureStorageKeychainProcess, BusInTheRuntimeFolderIsAsked) {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    QTemporaryDir dir;
    const QString runtime = dir.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString config = dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // No service folders: nothing on this bus is started on demand.
    file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                              "Configuration 1.0//EN\" \"http://www.freedesktop.org/standards/"
                              "dbus/1.0/busconfig.dtd\">\n<busconfig><type>session</type>"
                              "<listen>unix:path=%1/bus</listen><auth>EXTERNAL</auth>"
                              "<policy context=\"default\"><allow send_destination=\"*\"/>"
                              "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy>"
                              "</busconfig>\n")
                   .arg(runtime)
                   .toUtf8());
    file.close();
    QProcess bus;
    bus.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                       QStringLiteral("--print-address")});
    ASSERT_TRUE(bus.waitForStarted(5000));
    while (!bus.canReadLine())
        ASSERT_TRUE(bus.waitForReadyRead(5000)) << "no bus address";
    ASSERT_TRUE(QFileInfo::exists(runtime + QStringLiteral("/bus")));

    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("PATH"), dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    EXPECT_EQ(loadKeyIn(env), "keychain-unavailable libsecret=1");
    bus.terminate();
    if (!bus.waitForFinished(3000))
        bus.kill();
}

}  // namespace
}  // namespace vaylo
