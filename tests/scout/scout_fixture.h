// A memory preferences store with helpers to seed and read raw stored values, and a virtual clock.
#pragma once

#include "tests/toolkit_base/coro_harness.h"
#include "toolkit/base/memory_preferences_store.h"
#include "toolkit/base/serial_queue.h"
#include "toolkit/base/virtual_clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vaylo::test {

class ScoutStoreFixture : public ::testing::Test {
protected:
    using Json = nlohmann::ordered_json;

    void seed(const char* key, Json value) {
        Json contents = store.contents();
        contents[key] = std::move(value);
        store.setContents(contents);
    }
    std::optional<Json> raw(const char* key) const {
        const auto it = store.contents().find(key);
        if (it == store.contents().end())
            return std::nullopt;
        return *it;
    }
    std::string text(const char* key) const {
        const auto value = raw(key);
        return value && value->is_string() ? value->get<std::string>() : std::string();
    }

    MemoryPreferencesStore store;
    VirtualClock clock{QDateTime(QDate(2026, 5, 1), QTime(18, 30), Qt::UTC)};
    SerialQueue queue;
};

}  // namespace vaylo::test
