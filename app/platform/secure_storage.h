// Encrypted key-value storage of the device, reached over the secure-storage plug-in's channel.
// The plug-in keeps each value encrypted at rest with a key held in the system keychain; when no
// keychain is available every operation fails with SecureStorageError.
//
// Threading: UI thread only. Values never appear in error texts.
#pragma once

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace vaylo {

class ChannelClient;

class SecureStorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SecureStorage {
public:
    virtual ~SecureStorage() = default;
    virtual QCoro::Task<std::optional<std::string>> read(std::string key) = 0;
    virtual QCoro::Task<> write(std::string key, std::string value) = 0;
    virtual QCoro::Task<> remove(std::string key) = 0;
};

// The channel methods: "read" {key} -> text or null, "write" {key, value} -> null,
// "delete" {key} -> null.
class ChannelSecureStorage final : public SecureStorage {
public:
    explicit ChannelSecureStorage(ChannelClient& client);

    QCoro::Task<std::optional<std::string>> read(std::string key) override;
    QCoro::Task<> write(std::string key, std::string value) override;
    QCoro::Task<> remove(std::string key) override;

private:
    ChannelClient& m_client;
};

}  // namespace vaylo
