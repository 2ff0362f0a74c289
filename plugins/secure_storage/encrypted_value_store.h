// The secure-storage plug-in's store: each value is encrypted with AES-256-GCM under one random
// key that lives in the system keychain, and the ciphertext is kept in a file of its own under
// the application-data folder. There is no plaintext fallback: without a keychain every
// operation fails with "keychain-unavailable".
//
// File format: "VSS1", a 12-byte nonce, the ciphertext, the 16-byte tag; the authenticated data
// binds the file to its key name, so a file copied under another name does not decrypt.
//
// Threading: UI thread only (keychain jobs report through the event loop).
#pragma once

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
class KeychainKeySource final : public KeySource {
public:
    explicit KeychainKeySource(
        QString service = QStringLiteral("com.brindlesoftware.vaylo.secure_storage"));
    void load(Done done) override;

private:
    QString m_service;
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
    StoreReply read(const std::string& key);
    StoreReply write(const std::string& key, const std::string& value);
    StoreReply remove(const std::string& key);

    QString m_directory;
    std::unique_ptr<KeySource> m_keys;
    std::optional<QByteArray> m_key;
    bool m_loading = false;
    std::vector<Pending> m_waiting;
};

// AES-256-GCM with the format above; decrypt gives none when the data does not authenticate.
QByteArray encryptValue(const QByteArray& key, const QByteArray& plaintext, const QByteArray& aad);
std::optional<QByteArray> decryptValue(const QByteArray& key, const QByteArray& data,
                                       const QByteArray& aad);

}  // namespace vaylo::securestorage
