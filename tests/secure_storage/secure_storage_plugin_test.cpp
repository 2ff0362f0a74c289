/*
 * Tests the encrypted value store behind secure storage, driving it both directly and through the
 * app's channel client. FixedKeySource answers every key request at once with a fixed key, or with
 * no key, and counts the requests. transportTo carries each storage call through the method codec
 * into store.handle and encodes the reply back, so the app side and the plug-in side meet as they
 * do over the engine's channel. The tests cover the cipher, refusal without a key, encryption at
 * rest, argument checks, file modes, a full disk, special files and the key lock. Keychain tests
 * run only when the private keychain session came up, and one of them starts child processes that
 * race to create the first key.
 */
#include "app/platform/secure_storage.h"
#include "plugins/secure_storage/encrypted_value_store.h"
#include "tests/account/account_test_harness.h"
#include "tests/secure_storage/keychain_session.h"
#include "tests/support/tight_disk.h"
#include "toolkit/base/channel_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace vaylo {
namespace {

using securestorage::EncryptedValueStore;
using securestorage::KeySource;
using securestorage::StoreReply;

// A key source that answers synchronously. It passes back the key it was given or, when there is
// none, no key with the code "keychain-unavailable". loads lets a test check how often the store
// asked for the key.
class FixedKeySource : public KeySource {
public:
    explicit FixedKeySource(std::optional<QByteArray> key) : m_key(std::move(key)) {}
    void load(Done done) override {
        ++loads;
        done(m_key, m_key ? std::string() : std::string("keychain-unavailable"));
    }
    int loads = 0;

private:
    std::optional<QByteArray> m_key;
};

// The app side over the plug-in's method codec, as the engine's channel carries it.
ChannelClient::Transport transportTo(EncryptedValueStore& store) {
    // The channel name is ignored. The reply callback is captured by value because the store may
    // answer after this lambda has returned.
    return [&store](const std::string&, const MethodBytes& message,
                    ChannelClient::ReplyCallback reply) {
        const MethodCall call = decodeMethodCall(message);
        store.handle(call.method, call.args, [reply](StoreReply answer) {
            const MethodBytes bytes = answer.ok ? encodeSuccessReply(answer.value)
                                                : encodeErrorReply(answer.code, answer.message);
            reply(bytes);
        });
    };
}

// Returns an empty array unless the folder holds exactly one file, so a match also proves that no
// second file was written.
QByteArray onlyFileIn(const QString& directory) {
    const auto files = QDir(directory).entryList(QDir::Files);
    if (files.size() != 1)
        return {};
    QFile file(directory + QLatin1Char('/') + files.first());
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Sealing and opening with the same key and name gives the text back. A different name, a
// different key, or one bit flipped at the first, sixth, middle or last byte must all fail to
// open. Sealing the same text twice gives different bytes.
TEST(SecureStorageCipher, AuthenticatesContentAndName) {
    const QByteArray key(32, 'k');
    const QByteArray sealed = securestorage::encryptValue(key, "secret value", "name-a");
    EXPECT_EQ(securestorage::decryptValue(key, sealed, "name-a"), QByteArray("secret value"));
    EXPECT_FALSE(sealed.contains("secret value"));
    EXPECT_NE(securestorage::encryptValue(key, "secret value", "name-a"), sealed);  // fresh nonce
    EXPECT_EQ(securestorage::decryptValue(key, sealed, "name-b"), std::nullopt);
    EXPECT_EQ(securestorage::decryptValue(QByteArray(32, 'o'), sealed, "name-a"), std::nullopt);
    for (qsizetype i : {qsizetype(0), qsizetype(5), sealed.size() / 2, sealed.size() - 1}) {
        QByteArray tampered = sealed;
        tampered[i] = static_cast<char>(tampered[i] ^ 0x01);
        EXPECT_EQ(securestorage::decryptValue(key, tampered, "name-a"), std::nullopt) << i;
    }
}

// Without a key, read, write and remove all fail with the same message and leave the folder empty.
TEST(SecureStorageStore, WithoutKeychainNothingIsStored) {
    QTemporaryDir dir;
    EncryptedValueStore store(dir.path(), std::make_unique<FixedKeySource>(std::nullopt));
    ChannelClient client(transportTo(store));
    ChannelSecureStorage storage(client);
    for (auto failure : {test::failureOf(storage.write("k", "v")),
                         test::failureOf(storage.read("k")), test::failureOf(storage.remove("k"))})
        EXPECT_EQ(failure, "Secure storage failed: keychain-unavailable");
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(SecureStorageStore, ValuesAreEncryptedAtRestAndArgumentsChecked) {
    QTemporaryDir dir;
    auto keys = std::make_unique<FixedKeySource>(QByteArray(32, 'k'));
    FixedKeySource* source = keys.get();
    EncryptedValueStore store(dir.path(), std::move(keys));
    ChannelClient client(transportTo(store));
    ChannelSecureStorage storage(client);
    test::run(storage.write("vaylo.nakama.session.v1", "{\"token\":\"plain-token-text\"}"));
    EXPECT_EQ(test::run(storage.read("vaylo.nakama.session.v1")),
              std::string("{\"token\":\"plain-token-text\"}"));
    EXPECT_FALSE(onlyFileIn(dir.path()).contains("plain-token-text"));
    EXPECT_EQ(test::run(storage.read("other")), std::nullopt);
    test::run(storage.remove("vaylo.nakama.session.v1"));
    EXPECT_EQ(test::run(storage.read("vaylo.nakama.session.v1")), std::nullopt);
    // Write, two reads, a remove and a read ran, yet the key was asked for only once.
    EXPECT_EQ(source->loads, 1);  // the key is loaded once

    // A key name cannot steer the file path.
    EXPECT_TRUE(store.fileFor("../../etc/passwd").startsWith(dir.path() + QStringLiteral("/")));
    EXPECT_FALSE(store.fileFor("../../etc/passwd").contains(QStringLiteral("..")));

    // A value sealed under another key reads as absent and is dropped.
    test::run(storage.write("k", "v"));
    // A second store on the same folder with a different key cannot open "k". It reports the value
    // as absent and deletes its file.
    EncryptedValueStore rekeyed(dir.path(), std::make_unique<FixedKeySource>(QByteArray(32, 'x')));
    ChannelClient rekeyedClient(transportTo(rekeyed));
    ChannelSecureStorage rekeyedStorage(rekeyedClient);
    EXPECT_EQ(test::run(rekeyedStorage.read("k")), std::nullopt);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // These handle calls answer before returning: a write without a value and a read without a key
    // get invalid-args, and an unknown method gets unknown-method.
    std::vector<StoreReply> replies;
    store.handle("write", nlohmann::json{{"key", "k"}},
                 [&](StoreReply r) { replies.push_back(r); });
    store.handle("read", nlohmann::json::object(), [&](StoreReply r) { replies.push_back(r); });
    store.handle("list", nlohmann::json{{"key", "k"}}, [&](StoreReply r) { replies.push_back(r); });
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0].code, "invalid-args");
    EXPECT_EQ(replies[1].code, "invalid-args");
    EXPECT_EQ(replies[2].code, "unknown-method");
}

// The folder does not exist beforehand, so the store creates it with mode 0700 and writes value
// files with mode 0600.
TEST(SecureStorageStore, FolderAndFilesArePrivate) {
    QTemporaryDir parent;
    const QString dir = parent.path() + QStringLiteral("/secure_storage");
    EncryptedValueStore store(dir, std::make_unique<FixedKeySource>(QByteArray(32, 'k')));
    ChannelClient client(transportTo(store));
    ChannelSecureStorage storage(client);
    test::run(storage.write("k", "v"));
    struct stat folder {};
    struct stat file {};
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &folder), 0);
    ASSERT_EQ(::stat(QFile::encodeName(store.fileFor("k")).constData(), &file), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
}

// A full disk (a small file system of its own, or a file-size limit in a child): the write is a
// failure, the value stored before stays readable byte for byte, and the next write with room
// stores the new one.
TEST(SecureStorageStore, AFullDiskKeepsTheStoredValue) {
    test::runOnTightDisk([](vaylo::test::TightDisk& disk) {
        const QString dir = disk.path(QStringLiteral("secure_storage"));
        EncryptedValueStore store(dir, std::make_unique<FixedKeySource>(QByteArray(32, 'k')));
        ChannelClient client(transportTo(store));
        ChannelSecureStorage storage(client);
        test::run(storage.write("session", "old session"));
        const QByteArray sealed = onlyFileIn(dir);
        ASSERT_FALSE(sealed.isEmpty());

        // With the disk full the write fails and the stored bytes stay exactly as they were, so
        // the old value is never overwritten in place.
        disk.fill();
        EXPECT_FALSE(test::failureOf(storage.write("session", "new session")).empty());
        EXPECT_EQ(onlyFileIn(dir), sealed);
        EXPECT_EQ(test::run(storage.read("session")), std::string("old session"));

        disk.free();
        test::run(storage.write("session", "new session"));
        EXPECT_EQ(test::run(storage.read("session")), std::string("new session"));
    });
}

// A FIFO, a folder and a symlink to a path that does not exist sit where values would go. Every
// operation on them must fail, and the symlink's target must never be created.
TEST(SecureStorageStore, OnlyPlainFilesAreValues) {
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    EncryptedValueStore store(dir.path(), std::make_unique<FixedKeySource>(QByteArray(32, 'k')));
    ChannelClient client(transportTo(store));
    ChannelSecureStorage storage(client);
    const QString outside = elsewhere.path() + QStringLiteral("/target");
    ASSERT_EQ(::mkfifo(QFile::encodeName(store.fileFor("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(store.fileFor("folder")));
    ASSERT_TRUE(QFile::link(outside, store.fileFor("link")));
    for (const char* key : {"fifo", "folder", "link"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(test::failureOf(storage.read(key)).empty());  // a pipe is never opened
        EXPECT_FALSE(test::failureOf(storage.write(key, "v")).empty());
        EXPECT_FALSE(test::failureOf(storage.remove(key)).empty());
    }
    EXPECT_FALSE(QFileInfo::exists(outside));
}

// "k" is sealed under key 'a', then read by a store holding key 'b'.
TEST(SecureStorageStore, UnreadableValueIsKeptWhileAnotherProcessMakesTheKey) {
    QTemporaryDir dir;
    {
        EncryptedValueStore first(dir.path(),
                                  std::make_unique<FixedKeySource>(QByteArray(32, 'a')));
        ChannelClient client(transportTo(first));
        ChannelSecureStorage storage(client);
        test::run(storage.write("k", "v"));
    }
    EncryptedValueStore second(dir.path(), std::make_unique<FixedKeySource>(QByteArray(32, 'b')));
    ChannelClient client(transportTo(second));
    ChannelSecureStorage storage(client);
    test::run(storage.read("other"));  // second has its key now
    // Another process holds the key lock: it may be about to store the key "k" was sealed with.
    const int held = ::open(QFile::encodeName(dir.path() + "/.key.lock").constData(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    // While the lock is held, the unopenable value is kept on disk. Once the lock is released, the
    // same read deletes it.
    EXPECT_EQ(test::run(storage.read("k")), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(second.fileFor("k")));
    ::flock(held, LOCK_UN);
    ::close(held);
    EXPECT_EQ(test::run(storage.read("k")), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(second.fileFor("k")));
}

// Three children started at once with kStoreOneFlag each write one value under a service name made
// unique by this process's pid. A single reader can open all three values only if the children
// ended up sharing one key.
TEST(SecureStorageKeychain, FirstStartsOfSeveralProcessesShareOneKey) {
    if (!test::g_keychainSkipReason.empty())
        GTEST_SKIP() << "keychain not available: " << test::g_keychainSkipReason;
    QTemporaryDir dir;
    // A service nobody has used: the keychain has no key yet, as on a fresh machine.
    const QString service = QStringLiteral("com.brindlesoftware.vaylo.secure_storage.race.") +
                            QString::number(QCoreApplication::applicationPid());
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int i = 0; i < 3; ++i) {
        auto process = std::make_unique<QProcess>();
        process->start(QCoreApplication::applicationFilePath(),
                       {QString::fromLatin1(test::kStoreOneFlag), dir.path(), service,
                        QStringLiteral("key-%1").arg(i), QStringLiteral("value-%1").arg(i)});
        writers.push_back(std::move(process));
    }
    for (auto& process : writers) {
        ASSERT_TRUE(process->waitForFinished(30000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }
    EncryptedValueStore reader(dir.path(),
                               std::make_unique<securestorage::KeychainKeySource>(service));
    ChannelClient client(transportTo(reader));
    ChannelSecureStorage storage(client);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(test::run(storage.read("key-" + std::to_string(i))),
                  "value-" + std::to_string(i));
}

// The key is kept in the keychain rather than in the folder, so a new store under the same service
// opens what the first one wrote.
TEST(SecureStorageKeychain, KeyLivesInTheKeychainAndSurvivesANewStore) {
    if (!test::g_keychainSkipReason.empty())
        GTEST_SKIP() << "keychain not available: " << test::g_keychainSkipReason;
    QTemporaryDir dir;
    const QString service = QStringLiteral("com.brindlesoftware.vaylo.secure_storage.test");
    {
        EncryptedValueStore store(dir.path(),
                                  std::make_unique<securestorage::KeychainKeySource>(service));
        ChannelClient client(transportTo(store));
        ChannelSecureStorage storage(client);
        test::run(storage.write("vaylo.nakama.session.v1", "envelope-text-1234"));
        EXPECT_EQ(test::run(storage.read("vaylo.nakama.session.v1")),
                  std::string("envelope-text-1234"));
    }
    EXPECT_FALSE(onlyFileIn(dir.path()).contains("envelope-text-1234"));
    // A new store (a new run of the app) gets the same key from the keychain.
    EncryptedValueStore again(dir.path(),
                              std::make_unique<securestorage::KeychainKeySource>(service));
    ChannelClient client(transportTo(again));
    ChannelSecureStorage storage(client);
    EXPECT_EQ(test::run(storage.read("vaylo.nakama.session.v1")),
              std::string("envelope-text-1234"));
    test::run(storage.remove("vaylo.nakama.session.v1"));
    EXPECT_EQ(test::run(storage.read("vaylo.nakama.session.v1")), std::nullopt);
}

}  // namespace
}  // namespace vaylo
