#include "app/services/history_service.h"
#include "app/services/iso_date_time.h"
#include "tests/toolkit_base/coro_harness.h"
#include "toolkit/base/json_file_preferences_store.h"
#include "toolkit/base/memory_preferences_store.h"
#include "toolkit/base/virtual_clock.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace vaylo {
namespace {

using Json = nlohmann::ordered_json;
using test::runTask;

class HistoryServiceTest : public ::testing::Test {
protected:
    std::optional<std::string> storedText() {
        const auto& contents = store.contents();
        const auto it = contents.find("history_entries");
        if (it == contents.end())
            return std::nullopt;
        return it->get<std::string>();
    }
    void storeText(const std::string& text) {
        Json contents = store.contents();
        contents["history_entries"] = text;
        store.setContents(contents);
    }
    Json validEntry(int n) {
        Json entry = {{"type", "coin"},
                      {"result", "HEADS " + std::to_string(n)},
                      {"timestamp", "2025-12-31T10:00:00.000Z"}};
        entry["id"] = HistoryService::stableEntryId(entry).toStdString();
        return entry;
    }
    void storeEntries(const Json& list) { storeText(list.dump()); }

    MemoryPreferencesStore store;
    VirtualClock clock{QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)};
    HistoryService history{&store, &clock};
};

TEST_F(HistoryServiceTest, FirstAddStoresTheExactCompactList) {
    EXPECT_TRUE(runTask(history.getEntries()).empty());
    EXPECT_FALSE(storedText()) << "an empty read must write nothing";

    runTask(history.addEntry("coin", "HEADS"));
    EXPECT_EQ(
        *storedText(),
        R"([{"type":"coin","result":"HEADS","timestamp":"2026-01-01T00:00:00.000Z",)"
        R"("id":"history-v1-bf51da9e7e022ce1e59815100a319252a219f431e071fa8d78f6810f25e8debe"}])");

    clock.advance(1500);
    runTask(history.addEntry("duel", "Ann", QStringList{"Ann", "Bo"}));
    const auto entries = runTask(history.getEntries());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].dump(),
              R"({"type":"duel","result":"Ann","timestamp":"2026-01-01T00:00:01.500Z",)"
              R"("options":["Ann","Bo"],"id":")" +
                  HistoryService::stableEntryId(entries[0]).toStdString() + R"("})");
    EXPECT_EQ(entries[1]["result"], "HEADS");
}

TEST_F(HistoryServiceTest, FreshlyWrittenEntriesReadBackWithoutARewrite) {
    runTask(history.addEntry("wheel", "Pizza", QStringList{"Pizza", "Tacos \"hot\" \u00e9\n"}));
    runTask(history.addEntry("bracket", "X", QStringList{}));
    const std::string written = *storedText();
    // A lost write-back would fail the read and show up as an empty list here.
    store.setFailWrites(true);
    const auto entries = runTask(history.getEntries());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(*storedText(), written);
    EXPECT_EQ(entries[0]["options"], Json::array());
}

TEST_F(HistoryServiceTest, AddKeepsTheNewestFifty) {
    Json list = Json::array();
    for (int i = 0; i < 50; ++i)
        list.push_back(validEntry(i));
    storeEntries(list);

    runTask(history.addEntry("coin", "TAILS"));
    const Json stored = Json::parse(*storedText());
    ASSERT_EQ(stored.size(), 50u);
    EXPECT_EQ(stored[0]["result"], "TAILS");
    EXPECT_EQ(stored[1]["result"], "HEADS 0");
    EXPECT_EQ(stored[49]["result"], "HEADS 48");
}

TEST_F(HistoryServiceTest, SixtyStoredReadAsFiftyAndStayUntilTheNextAdd) {
    Json list = Json::array();
    for (int i = 0; i < 60; ++i)
        list.push_back(validEntry(i));
    storeEntries(list);

    EXPECT_EQ(runTask(history.getEntries()).size(), 50u);
    EXPECT_EQ(Json::parse(*storedText()).size(), 60u);
    runTask(history.addEntry("coin", "TAILS"));
    EXPECT_EQ(Json::parse(*storedText()).size(), 50u);
}

TEST_F(HistoryServiceTest, LenientReadingAndRepair) {
    Json noId = {{"type", "dice"},
                 {"result", "3 + 4 = 7 (2d6)"},
                 {"timestamp", "2025-12-31T10:00:00Z"},
                 {"extra", 1.0}};
    Json wrongId = validEntry(7);
    wrongId["id"] = "history-v1-nope";
    Json stringOptions = validEntry(8);
    stringOptions["options"] = "not a list";
    stringOptions["id"] = HistoryService::stableEntryId(validEntry(8)).toStdString();
    Json emptyResult = validEntry(9);
    emptyResult["result"] = "";
    Json badTime = validEntry(10);
    badTime["timestamp"] = "yesterday";
    Json list = {noId, 42, wrongId, stringOptions, emptyResult, badTime};
    storeEntries(list);

    const auto entries = runTask(history.getEntries());
    ASSERT_EQ(entries.size(), 3u);
    // The missing id goes last; the wrong one is replaced in place; other keys survive as written.
    EXPECT_EQ(entries[0].dump(),
              R"x({"type":"dice","result":"3 + 4 = 7 (2d6)","timestamp":"2025-12-31T10:00:00Z",)x"
              R"("extra":1.0,"id":")" +
                  HistoryService::stableEntryId(noId).toStdString() + R"("})");
    EXPECT_EQ(entries[1]["id"], validEntry(7)["id"]);
    EXPECT_EQ(entries[2]["options"], "not a list")
        << "a non-list options value is ignored by the id";
    // The repair rewrote storage with the kept entries only.
    EXPECT_EQ(Json::parse(*storedText()), Json(entries));
}

TEST_F(HistoryServiceTest, SkippingWithoutRepairLeavesStorageUntouched) {
    Json emptyResult = validEntry(1);
    emptyResult["result"] = "";
    const std::string text = Json({validEntry(0), emptyResult, "junk"}).dump(2);
    storeText(text);
    EXPECT_EQ(runTask(history.getEntries()).size(), 1u);
    EXPECT_EQ(*storedText(), text);
}

TEST_F(HistoryServiceTest, UndecodableTextReadsEmptyAndIsReplacedByTheNextAdd) {
    for (const std::string text : {"{not json", R"({"type":"coin"})", "", "null"}) {
        SCOPED_TRACE(text);
        storeText(text);
        EXPECT_TRUE(runTask(history.getEntries()).empty());
        EXPECT_EQ(*storedText(), text);
        runTask(history.addEntry("coin", "HEADS"));
        EXPECT_EQ(Json::parse(*storedText()).size(), 1u);
    }
}

TEST_F(HistoryServiceTest, FailingStore) {
    Json list = Json::array();
    for (int i = 0; i < 50; ++i)
        list.push_back(validEntry(i));
    storeEntries(list);
    const std::string before = *storedText();

    // A read that fails is not an empty history: the add fails and overwrites nothing.
    store.setFailReads(true);
    EXPECT_TRUE(runTask(history.getEntries()).empty());
    EXPECT_THROW(runTask(history.addEntry("coin", "HEADS")), PreferencesError);
    store.setFailReads(false);
    EXPECT_EQ(*storedText(), before);

    store.setFailWrites(true);
    EXPECT_THROW(runTask(history.addEntry("coin", "HEADS")), PreferencesError);
    EXPECT_THROW(runTask(history.clear()), PreferencesError);
    // A repair whose write-back fails ends the read with an empty list.
    Json broken = list;
    broken[0].erase("id");
    store.setFailWrites(false);
    storeEntries(broken);
    store.setFailWrites(true);
    EXPECT_TRUE(runTask(history.getEntries()).empty());
    store.setFailWrites(false);
    EXPECT_EQ(runTask(history.getEntries()).size(), 50u);
}

TEST_F(HistoryServiceTest, OverlappingAddsKeepEveryEntryAndNotify) {
    int notified = 0;
    history.addListener([&] { ++notified; });
    auto first = history.addEntry("coin", "A");
    auto second = history.addEntry("coin", "B");
    auto third = history.addEntry("coin", "C");
    runTask(std::move(first));
    runTask(std::move(second));
    runTask(std::move(third));
    const auto entries = runTask(history.getEntries());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]["result"], "C");
    EXPECT_EQ(entries[2]["result"], "A");
    EXPECT_EQ(notified, 3);

    runTask(history.clear());
    EXPECT_FALSE(storedText());
    EXPECT_EQ(notified, 4);
}

TEST(HistoryStableIdTest, DependsOnExactlyTypeResultTimestampAndOptions) {
    const Json base = {{"type", "duel"},
                       {"result", "Ann"},
                       {"timestamp", "2026-01-01T00:00:00.000Z"},
                       {"options", {"Ann", "Bo"}}};
    EXPECT_EQ(HistoryService::stableEntryId(base),
              "history-v1-fc05885099e1d438beafb0c08be320278ccd7272071e30af7cb3398ba01e2213");

    Json extra = base;
    extra["id"] = "whatever";
    extra["note"] = "ignored";
    EXPECT_EQ(HistoryService::stableEntryId(extra), HistoryService::stableEntryId(base));

    for (const auto& [key, value] :
         std::vector<std::pair<std::string, Json>>{{"type", "coin"},
                                                   {"result", "Bo"},
                                                   {"timestamp", "2026-01-01T00:00:00.001Z"},
                                                   {"options", Json{"Bo", "Ann"}},
                                                   {"options", Json::array()}}) {
        Json changed = base;
        changed[key] = value;
        EXPECT_NE(HistoryService::stableEntryId(changed), HistoryService::stableEntryId(base))
            << key << " = " << value.dump();
    }
}

TEST(HistoryStableIdTest, CanonicalText) {
    struct Row {
        Json entry;
        std::string canonical;
    };
    const std::vector<Row> rows = {
        {Json::object(), R"({"type":"","result":"","timestamp":""})"},
        {{{"timestamp", nullptr}, {"result", 7}, {"type", true}},
         R"({"type":"true","result":"7","timestamp":""})"},
        {{{"type", "a\"b\\c/\u00e9\U0001F600"}, {"result", "\b\t\n\f\r\x01\x1f\x7f"}},
         "{\"type\":\"a\\\"b\\\\c/"
         "\u00e9\U0001F600\",\"result\":\"\\b\\t\\n\\f\\r\\u0001\\u001f\x7f\","
         "\"timestamp\":\"\"}"},
        {{{"options", {1, 1.5, 2.0, nullptr, false, {1, "x"}}}},
         R"({"type":"","result":"","timestamp":"","options":["1","1.5","2.0","null","false","[1, x]"]})"},
        {{{"options", {{"k", 1}}}},  // an object, not a list: left out
         R"({"type":"","result":"","timestamp":""})"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(HistoryService::canonicalEntryText(row.entry), row.canonical) << row.entry.dump();
}

// A finished decision on a disk that refuses writes (a folder in the data folder's place, a full
// disk): it shows in the history for the session and reaches the file with the next good write.
TEST(HistoryOnAFailingDiskTest, DecisionsStayForTheSessionAndAreWrittenLater) {
    enum Fault { folderInTheWay, fullDisk };
    for (const Fault fault : {folderInTheWay, fullDisk}) {
        SCOPED_TRACE(fault == fullDisk ? "full disk" : "folder in the way");
        QTemporaryDir dir;
        const QString folder = dir.filePath("vaylo");
        const QString file = folder + "/preferences.json";
        bool full = fault == fullDisk;
        JsonFilePreferencesStore store(file, [&full](const QString& path, const QByteArray& bytes) {
            return full ? QStringLiteral("No space left on device")
                        : JsonFilePreferencesStore::writeAtomically(path, bytes);
        });
        if (fault == folderInTheWay) {
            QFile blocker(folder);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        int told = 0;
        store.setUnsavedDataListener([&told] { ++told; });
        VirtualClock clock{QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)};
        HistoryService history{&store, &clock};
        runTask(history.addEntry("duel", "Tea"));
        clock.advance(1000);
        runTask(history.addEntry("coin", "HEADS"));
        EXPECT_EQ(told, 1);
        std::vector<HistoryService::Entry> shown = runTask(history.getEntries());
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0]["result"], "HEADS");
        EXPECT_FALSE(QFileInfo(file).isFile());

        full = false;
        if (fault == folderInTheWay) {
            ASSERT_TRUE(QFile::remove(folder));
        }
        clock.advance(1000);
        runTask(history.addEntry("wheel", "Soup"));
        JsonFilePreferencesStore reopened(file);
        HistoryService fromDisk{&reopened, &clock};
        std::vector<HistoryService::Entry> stored = runTask(fromDisk.getEntries());
        ASSERT_EQ(stored.size(), 3u);
        EXPECT_EQ(stored[2]["result"], "Tea");
    }
}

TEST(IsoDateTimeTest, FormatsUtcWithMilliseconds) {
    const QDateTime local(QDate(2026, 3, 4), QTime(5, 6, 7, 89), QTimeZone(3600));
    EXPECT_EQ(formatIsoUtc(local), "2026-03-04T04:06:07.089Z");
}

TEST(IsoDateTimeTest, LenientParsing) {
    const QDateTime utc(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    const std::vector<std::pair<QString, QDateTime>> parsed = {
        {"2026-03-04T05:06:07Z", utc},
        {"2026-03-04T05:06:07.000Z", utc},
        {"2026-03-04T05:06:07.000001Z", utc},
        {"20260304T050607z", utc},
        {"2026-03-04 07:06:07+02:00", utc},
        {"2026-03-04T00:06:07-0500", utc},
        {"2026-03-04T05:06:07.5Z", utc.addMSecs(500)},
        {"2026-02-32T05:06:07Z", QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC)},
    };
    for (const auto& [text, expected] : parsed) {
        const auto moment = parseIsoDateTime(text);
        ASSERT_TRUE(moment) << text.toStdString();
        EXPECT_EQ(moment->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch()) << text.toStdString();
    }
    EXPECT_EQ(parseIsoDateTime("2026-03-04"), QDateTime(QDate(2026, 3, 4), QTime(0, 0)));
    for (const QString text :
         {"", "yesterday", "2026-3-4", "2026-03-04T", "2026-03-04T05:06:07ZZ", "2026-03-04T5:06"})
        EXPECT_FALSE(parseIsoDateTime(text)) << text.toStdString();
}

}  // namespace
}  // namespace vaylo
