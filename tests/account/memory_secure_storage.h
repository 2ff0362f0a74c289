// Secure storage in memory for tests, with failure switches and a log of operations.
#pragma once

#include "app/platform/secure_storage.h"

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
};

}  // namespace vaylo::test
