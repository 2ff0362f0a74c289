// The secure-storage plug-in's store: each value is encrypted with AES-256-GCM under one random
// key that lives in the system keychain, and the ciphertext is kept in a file of its own under
// the application-data folder. There is no plaintext fallback: without a keychain every
// operation fails with "keychain-unavailable".
//
// File format: "VSS1", a 12-byte nonce, the ciphertext, the 16-byte tag; the authenticated data
// binds the file to its key name, so a file copied under another name does not decrypt.
//
// Several processes may share the folder and the keychain. The key is looked up (and made when
// there is none) under a lock file in the folder, one process at a time, so two first starts
// never seal values under two different keys; a value that does not decrypt is only dropped
// while that lock can be taken, never while another process may be making the key. The folder
// is private to the user (0700, files 0600), and anything but a plain file in place of a value
// (a link, a folder, a pipe) is refused, never followed or opened.
//
// Threading: UI thread only (keychain jobs report through the event loop).
#pragma once

#include "toolkit/base/lifetime_guard.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vaylo::securestorage {

// Where the encryption key comes from: load() gives the key, creating and storing a new one
// when none exists yet, or an error code.
class KeySource {
public:
    using Done = std::function<void(std::optional<QByteArray> key, std::string errorCode)>;
    virtual ~KeySource() = default;
    virtual void load(Done done) = 0;
};

// The system keychain through QtKeychain (service "com.brindlesoftware.vaylo.secure_storage").
// Where no session bus can be found or started, the keychain cannot answer: the load fails
// with "keychain-unavailable" at once, as the keychain would after its attempt to launch a bus.
class KeychainKeySource final : public KeySource {
public:
    using BusProbe = std::function<bool()>;

    explicit KeychainKeySource(
        QString service = QStringLiteral("com.brindlesoftware.vaylo.secure_storage"),
        BusProbe busMayBeReachable = {});
    void load(Done done) override;

private:
    QString m_service;
    BusProbe m_busMayBeReachable;
    LifetimeGuard m_lifetime;  // a deferred answer of a source that is gone is not given
};

// One answer: a value (JSON string or null) or an error code and message.
struct StoreReply {
    bool ok = true;
    nlohmann::json value;
    std::string code;
    std::string message;
};

class EncryptedValueStore {
public:
    using Reply = std::function<void(StoreReply)>;

    EncryptedValueStore(QString directory, std::unique_ptr<KeySource> keys);
    ~EncryptedValueStore();
    EncryptedValueStore(const EncryptedValueStore&) = delete;
    EncryptedValueStore& operator=(const EncryptedValueStore&) = delete;

    // Methods "read" {key}, "write" {key, value} and "delete" {key}.
    void handle(const std::string& method, const nlohmann::json& args, Reply reply);

    QString fileFor(const std::string& key) const;

private:
    struct Pending {
        std::string method;
        nlohmann::json args;
        Reply reply;
    };
    void run(const Pending& call);
    void loadKey(int attempt);
    void keyLoaded(std::optional<QByteArray> key, const std::string& code);
    bool ensureDirectory() const;
    StoreReply read(const std::string& key);
    StoreReply write(const std::string& key, const std::string& value);
    StoreReply remove(const std::string& key);

    QString m_directory;
    std::unique_ptr<KeySource> m_keys;
    std::optional<QByteArray> m_key;
    bool m_loading = false;
    std::vector<Pending> m_waiting;
    int m_lockFd = -1;         // the key lock while the key is looked up
    LifetimeGuard m_lifetime;  // seen by retries that outlive us
};

// AES-256-GCM with the format above; decrypt gives none when the data does not authenticate.
QByteArray encryptValue(const QByteArray& key, const QByteArray& plaintext, const QByteArray& aad);
std::optional<QByteArray> decryptValue(const QByteArray& key, const QByteArray& data,
                                       const QByteArray& aad);

}  // namespace vaylo::securestorage
