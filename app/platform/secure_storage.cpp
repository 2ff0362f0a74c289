/*
 * Forwards read, write and remove to the secure-storage channel as its read, write and delete
 * methods with JSON arguments, and awaits each reply. A channel failure becomes SecureStorageError
 * carrying only the channel's error code. A null read reply maps to no value, and anything other
 * than text becomes an invalid-reply error.
 */
#include "app/platform/secure_storage.h"

#include "toolkit/base/channel_client.h"

#include <vaylo/plugin_names.h>

namespace vaylo {

namespace {

const std::string kChannel = VAYLO_CHANNEL_SECURE_STORAGE;

// Built outside the coroutines: GCC 12 miscompiles braced JSON initialisers inside them.
nlohmann::json keyArgs(const std::string& key) {
    return nlohmann::json{{"key", key}};
}

nlohmann::json keyValueArgs(const std::string& key, const std::string& value) {
    return nlohmann::json{{"key", key}, {"value", value}};
}

// Only the channel's error code goes into the text: a plug-in's message is not ours to vouch for.
[[noreturn]] void rethrowAsStorageError(const ChannelError& error) {
    throw SecureStorageError("Secure storage failed: " + error.code());
}

}  // namespace

ChannelSecureStorage::ChannelSecureStorage(ChannelClient& client) : m_client(client) {}

// The key is taken by value so the coroutine frame keeps its own copy across the suspension.
QCoro::Task<std::optional<std::string>> ChannelSecureStorage::read(std::string key) {
    nlohmann::json reply;
    try {
        reply = co_await m_client.invoke(kChannel, std::string("read"), keyArgs(key));
    } catch (const ChannelError& error) {
        rethrowAsStorageError(error);
    }
    // Null means no stored value for the key, which is kept apart from any text reply.
    if (reply.is_null())
        co_return std::nullopt;
    if (!reply.is_string())
        throw SecureStorageError("Secure storage failed: invalid-reply");
    co_return reply.get<std::string>();
}

QCoro::Task<> ChannelSecureStorage::write(std::string key, std::string value) {
    try {
        // The reply is ignored; only a thrown channel error signals failure.
        co_await m_client.invoke(kChannel, std::string("write"), keyValueArgs(key, value));
    } catch (const ChannelError& error) {
        rethrowAsStorageError(error);
    }
}

QCoro::Task<> ChannelSecureStorage::remove(std::string key) {
    try {
        co_await m_client.invoke(kChannel, std::string("delete"), keyArgs(key));
    } catch (const ChannelError& error) {
        rethrowAsStorageError(error);
    }
}

}  // namespace vaylo
