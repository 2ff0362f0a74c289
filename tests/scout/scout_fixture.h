// The shared services' test doubles (their memory preferences store and virtual clock), with
// helpers to seed and read raw stored values, and the scout stores' serial queue.
#pragma once

#include "tests/support/test_app_services.h"
#include "tests/toolkit_base/coro_harness.h"
#include "toolkit/base/serial_queue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vaylo::test {

class ScoutStoreFixture : public ::testing::Test, public TestAppServices {
protected:
    ScoutStoreFixture() : TestAppServices(QDateTime(QDate(2026, 5, 1), QTime(18, 30), Qt::UTC)) {}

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

    SerialQueue queue;
};

}  // namespace vaylo::test
