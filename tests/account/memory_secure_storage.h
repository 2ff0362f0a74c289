// Secure storage in memory for tests, with failure switches, a gate that holds reads back and a
// log of operations.
#pragma once

#include "app/platform/secure_storage.h"
#include "toolkit/base/one_shot_event.h"

#include <memory>

#include <map>
#include <string>
#include <vector>

namespace vaylo::test {

class MemorySecureStorage final : public SecureStorage {
public:
    QCoro::Task<std::optional<std::string>> read(std::string key) override {
        log.push_back("read " + key);
        if (failReads)
            throw SecureStorageError("Secure storage failed: keychain-unavailable");
        // A read answers what is stored once the gate opens, as a slow keychain would.
        if (const std::shared_ptr<OneShotEvent> gate = holdReads)
            co_await *gate;
        const auto it = values.find(key);
        if (it == values.end())
            co_return std::optional<std::string>{};
        co_return std::string(it->second);  // a copy: co_return moves from lvalues
    }
    QCoro::Task<> write(std::string key, std::string value) override {
        log.push_back("write " + key);
        if (failWrites)
            throw SecureStorageError("Secure storage failed: keychain-unavailable");
        values[key] = value;
        co_return;
    }
    QCoro::Task<> remove(std::string key) override {
        log.push_back("delete " + key);
        if (failWrites)
            throw SecureStorageError("Secure storage failed: keychain-unavailable");
        values.erase(key);
        co_return;
    }

    std::map<std::string, std::string> values;
    std::vector<std::string> log;
    bool failReads = false;
    bool failWrites = false;
    // While set and not yet set off, reads wait for it.
    std::shared_ptr<OneShotEvent> holdReads;
};

}  // namespace vaylo::test
