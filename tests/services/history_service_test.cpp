#include "app/services/history_service.h"
#include "app/services/iso_date_time.h"
#include "tests/toolkit_base/coro_harness.h"
#include "toolkit/base/json_file_preferences_store.h"
#include "toolkit/base/memory_preferences_store.h"
#include "toolkit/base/virtual_clock.h"

#include "tests/support/hang.h"
#include "tests/support/tight_disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>

namespace vaylo {
namespace {

using Json = nlohmann::ordered_json;
using test::runTask;

QByteArray readBytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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

// A finished decision on a disk that refuses writes (a file in the data folder's place, a full
// disk): it shows in the history for the session and reaches the file with the next good write.
void checkDecisionsOnAFailingDisk(const QString& folder, const std::function<void()>& breakWrites,
                                  const std::function<void()>& mend) {
    const QString file = folder + "/preferences.json";
    JsonFilePreferencesStore store(file);
    VirtualClock clock{QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)};
    HistoryService history{&store, &clock};
    runTask(history.addEntry("dice", "6"));
    const QByteArray before = readBytes(file);
    int told = 0;
    store.setUnsavedDataListener([&told] { ++told; });
    breakWrites();
    clock.advance(1000);
    runTask(history.addEntry("duel", "Tea"));
    clock.advance(1000);
    runTask(history.addEntry("coin", "HEADS"));
    EXPECT_EQ(told, 1);
    std::vector<HistoryService::Entry> shown = runTask(history.getEntries());
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0]["result"], "HEADS");
    if (QFileInfo(folder).isDir()) {
        EXPECT_EQ(readBytes(file), before) << "the earlier decision stays on disk";
    }

    mend();
    clock.advance(1000);
    runTask(history.addEntry("wheel", "Soup"));
    JsonFilePreferencesStore reopened(file);
    HistoryService fromDisk{&reopened, &clock};
    std::vector<HistoryService::Entry> stored = runTask(fromDisk.getEntries());
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[0]["result"], "Soup");
    EXPECT_EQ(stored[3]["result"], "6");
}

TEST(HistoryOnAFailingDiskTest, DecisionsStayForTheSessionAndAreWrittenLater) {
    {
        SCOPED_TRACE("file in the folder's place");
        QTemporaryDir dir;
        const QString folder = dir.filePath("vaylo");
        checkDecisionsOnAFailingDisk(
            folder,
            [&] {
                ASSERT_TRUE(QDir().rename(folder, folder + ".away"));
                QFile blocker(folder);
                ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            },
            [&] {
                ASSERT_TRUE(QFile::remove(folder));
                ASSERT_TRUE(QDir().rename(folder + ".away", folder));
            });
    }
    SCOPED_TRACE("full disk");
    test::runOnTightDisk([](test::TightDisk& disk) {
        checkDecisionsOnAFailingDisk(
            disk.path("vaylo"), [&] { disk.fill(); }, [&] { disk.free(); });
    });
}

// Saved data that could not be read (a folder in the file's place) comes back while the app
// runs: the next decision keeps the history on disk and the session's, one entry per decision,
// newest first; a setting keeps the session's value when the session changed it.
TEST(HistoryComesBackTest, BothHistoriesAreKeptInTimeOrderWithoutDuplicates) {
    const auto at = [](int minute) {
        return QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC).addSecs(60 * minute);
    };
    const auto entry = [&](const char* result, int minute) {
        Json e = {{"type", "coin"},
                  {"result", result},
                  {"timestamp", formatIsoUtc(at(minute)).toStdString()}};
        e["id"] = HistoryService::stableEntryId(e).toStdString();
        return e;
    };
    struct Row {
        const char* name;
        Json diskHistory;          // null: no history key on disk; a string: that text
        std::vector<int> session;  // minutes of the session's decisions before the file returns
        std::vector<std::string> expected;  // results, newest first; the last decision is "last"
        bool sessionSetsTheme = true;
        int clearAt = -1;  // the minute the session clears the history at first; -1: no clear
    };
    Json three = Json::array({entry("d3", 3), entry("d2", 2), entry("d1", 1)});
    Json sixty = Json::array();
    for (int m = 60; m >= 1; --m)
        sixty.push_back(entry(("old" + std::to_string(m)).c_str(), -m));
    const Row rows[] = {
        {"disk older than the session",
         three.dump(),
         {10, 11},
         {"last", "s11", "s10", "d3", "d2", "d1"}},
        {"interleaved in time", three.dump(), {0, 2}, {"last", "d3", "s2", "d2", "d1", "s0"}},
        {"a decision already on disk",
         Json::array({entry("s10", 10), entry("d1", 1)}).dump(),
         {10},
         {"last", "s10", "d1"}},
        {"more than fifty together", sixty.dump(), {10}, {}},
        {"no history on disk", nullptr, {10}, {"last", "s10"}, false},
        {"history on disk is not a list", "not json", {10}, {"last", "s10"}},
        // What was cleared stays gone; what was made after the clear, anywhere, stays.
        {"cleared after the disk's decisions", three.dump(), {10}, {"last", "s10"}, true, 5},
        {"cleared between them", three.dump(), {10}, {"last", "s10", "d3"}, true, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString file = dir.filePath("preferences.json");
        ASSERT_TRUE(QDir().mkpath(file + "/inside"));
        JsonFilePreferencesStore store(file);
        VirtualClock clock{at(0)};
        HistoryService history{&store, &clock};
        ASSERT_EQ(store.takeUnreadableDataNotice(), file);
        if (row.clearAt >= 0) {
            clock.advance(clock.nowUtc().msecsTo(at(row.clearAt)));
            runTask(history.clear());
        }
        for (int minute : row.session) {
            clock.advance(clock.nowUtc().msecsTo(at(minute)));
            runTask(history.addEntry("coin", QString("s%1").arg(minute)));
        }
        if (row.sessionSetsTheme)
            store.setString("cosmetic_selected_theme", "ocean");

        ASSERT_TRUE(QDir(file).removeRecursively());
        Json disk = {{"cosmetic_selected_theme", "forest"}, {"vibe", 3}};
        if (!row.diskHistory.is_null())
            disk["history_entries"] = row.diskHistory;
        {
            QFile back(file);
            ASSERT_TRUE(back.open(QIODevice::WriteOnly));
            back.write(QByteArray::fromStdString(disk.dump()));
        }
        clock.advance(clock.nowUtc().msecsTo(at(20)));
        runTask(history.addEntry("coin", "last"));

        JsonFilePreferencesStore reopened(file);
        HistoryService fromDisk{&reopened, &clock};
        std::vector<std::string> results;
        QSet<QString> ids;
        for (const Json& e : runTask(fromDisk.getEntries())) {
            results.push_back(e["result"].get<std::string>());
            ids.insert(QString::fromStdString(e["id"].get<std::string>()));
        }
        EXPECT_EQ(ids.size(), static_cast<qsizetype>(results.size())) << "no duplicate";
        if (row.expected.empty()) {
            ASSERT_EQ(results.size(), HistoryService::kMaxEntries);
            EXPECT_EQ(results[0], "last");
            EXPECT_EQ(results[1], "s10");
            EXPECT_EQ(results[2], "old1");
            EXPECT_EQ(results.back(), "old48") << "the oldest go";
        } else {
            EXPECT_EQ(results, row.expected);
        }
        EXPECT_EQ(reopened.getString("cosmetic_selected_theme"),
                  row.sessionSetsTheme ? "ocean" : "forest");
        EXPECT_EQ(reopened.getInt("vibe"), 3) << "what the session did not touch keeps the disk's";
        // The session reads what was saved, too.
        EXPECT_EQ(runTask(history.getEntries()).size(), results.size());
    }
}

// A stored history the app cannot decode is never written over without its bytes kept: a list
// stored as JSON itself (a hand-edited file) reads as it plainly means and the next add keeps
// it; anything else (a cut text, a number) reads as empty, and before the next add writes over
// it the store keeps a copy of the file as it was and tells of it.
TEST(HistoryUndecodableTest, AHandEditedListIsReadAndAnythingElseIsKeptBeforeItIsWrittenOver) {
    Json five = Json::array();
    for (int n = 5; n >= 1; --n) {
        Json e = {{"type", "coin"},
                  {"result", "r" + std::to_string(n)},
                  {"timestamp", "2025-12-0" + std::to_string(n) + "T10:00:00.000Z"}};
        e["id"] = HistoryService::stableEntryId(e).toStdString();
        five.push_back(e);
    }
    const std::string cut = five.dump().substr(0, 120);
    struct Row {
        const char* name;
        Json stored;
        std::size_t readBack;  // entries read before the add
    };
    const Row rows[] = {
        {"a list stored as JSON", five, 5},
        {"a cut text", cut, 0},
        {"a number", 42, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString file = dir.filePath("preferences.json");
        const QByteArray original = QByteArray::fromStdString(
            Json{{"cosmetic_selected_theme", "ocean"}, {"history_entries", row.stored}}.dump());
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(original);
        }
        JsonFilePreferencesStore store(file);
        VirtualClock clock{QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)};
        HistoryService history{&store, &clock};
        int told = 0;
        store.setDataNoticeListener([&] { ++told; });
        EXPECT_EQ(runTask(history.getEntries()).size(), row.readBack);
        runTask(history.addEntry("coin", "HEADS"));
        JsonFilePreferencesStore reopened(file);
        HistoryService fromDisk{&reopened, &clock};
        EXPECT_EQ(runTask(fromDisk.getEntries()).size(), row.readBack + 1);
        EXPECT_EQ(reopened.getString("cosmetic_selected_theme"), "ocean");
        const std::optional<QString> copy = store.takeDamagedDataNotice();
        if (row.readBack > 0) {
            EXPECT_EQ(copy, std::nullopt);
            EXPECT_EQ(told, 0);
            continue;
        }
        ASSERT_TRUE(copy);
        EXPECT_EQ(told, 1) << "one copy, told once, however often it is read";
        EXPECT_EQ(readBytes(*copy), original) << "the bytes as they were";
        EXPECT_EQ(store.undecodableDataKey(), "history_entries");
    }
}

// The same holds for a history the app meets undecodable during the session, put there by
// another copy or by hand after the start: a write that joins it with the session's history
// keeps a copy of the file first and tells of it, whether the session writes the history or only
// another key. A value that is not text is read for what it plainly means, and the session's
// entries stay whatever the file holds.
TEST(HistoryUndecodableTest, AHistoryThatTurnsUndecodableDuringTheSessionIsKeptBeforeAJoin) {
    const std::string cut = R"([{"type":"coin","result":"r1","timest)";
    const Json asList = Json::array(
        {Json{{"type", "coin"}, {"result", "r1"}, {"timestamp", "2025-12-01T10:00:00.000Z"}}});
    const struct {
        const char* name;
        Json stored;
        bool addsEntry;  // else the session changes the theme only
        bool copied;
        std::size_t entries;  // in the file afterwards
    } rows[] = {
        {"a cut text, an add", cut, true, true, 2},  // HEADS and TAILS
        {"a cut text, a theme", cut, false, true, 1},
        {"a number, an add", 42, true, true, 2},
        {"a number, a theme", 42, false, true, 1},
        {"a list stored as JSON, an add", asList, true, false, 3},  // r1, HEADS and TAILS
        {"a list stored as JSON, a theme", asList, false, false, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString file = dir.filePath("preferences.json");
        JsonFilePreferencesStore store(file);
        VirtualClock clock{QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)};
        HistoryService history{&store, &clock};
        runTask(history.addEntry("coin", "HEADS"));
        int told = 0;
        store.setDataNoticeListener([&] { ++told; });

        const QByteArray replaced = QByteArray::fromStdString(
            Json{{"cosmetic_selected_theme", "ocean"}, {"history_entries", row.stored}}.dump());
        {
            QSaveFile outside(file);
            ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
            outside.write(replaced);
            ASSERT_TRUE(outside.commit());
        }
        if (row.addsEntry)
            runTask(history.addEntry("coin", "TAILS"));
        else
            store.setString("cosmetic_selected_theme", "forest");

        JsonFilePreferencesStore reopened(file);
        HistoryService fromDisk{&reopened, &clock};
        EXPECT_EQ(runTask(fromDisk.getEntries()).size(), row.entries);
        const std::optional<QString> copy = store.takeDamagedDataNotice();
        if (!row.copied) {
            EXPECT_EQ(copy, std::nullopt);
            continue;
        }
        if (!copy) {
            ADD_FAILURE() << "written over with no copy: " << readBytes(file).toStdString();
            continue;
        }
        EXPECT_EQ(readBytes(*copy), replaced) << "the bytes as they were";
        EXPECT_EQ(told, 1);
        EXPECT_EQ(store.undecodableDataKey(), "history_entries");
    }
}

// Whatever another program writes into the history while the app runs (a value of any kind, a
// cut text, the same bytes twice, or the whole data folder removed), every entry the app held
// is still in the file after its next add, joined with what the file can still give. Each
// distinct value of the file that cannot be read is copied aside once, before it is written
// over, and every time such a value is met the store has something for the log: the copy, or
// that the same bytes came back and where their copy is.
TEST(HistoryUndecodableTest, WhateverAnotherProgramWritesTheEntriesTheAppHeldStay) {
    Json foreign = {
        {"type", "coin"}, {"result", "from a sync"}, {"timestamp", "2025-12-01T10:00:00.000Z"}};
    foreign["id"] = HistoryService::stableEntryId(foreign).toStdString();
    using Outside = std::function<void(const QString& file)>;
    const auto writes = [](Json value) -> Outside {
        return [value](const QString& file) {
            QSaveFile outside(file);
            ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
            outside.write(QByteArray::fromStdString(
                Json{{"cosmetic_selected_theme", "forest"}, {"history_entries", value}}.dump()));
            ASSERT_TRUE(outside.commit());
        };
    };
    const struct {
        const char* name;
        std::vector<Outside> outside;    // one outside change, then one add, for each
        std::size_t copies;              // distinct values kept aside
        std::vector<std::string> extra;  // results the file gives besides the app's
    } rows[] = {
        {"a number", {writes(5)}, 1, {}},
        {"an object", {writes(Json{{"a", 1}})}, 1, {}},
        {"a list of no entries", {writes(Json::array({1, "x"}))}, 1, {}},
        {"a cut text", {writes(R"([{"id": "x)")}, 1, {}},
        {"a list of entries", {writes(Json::array({foreign}))}, 0, {"from a sync"}},
        {"a text of entries", {writes(Json::array({foreign}).dump())}, 0, {"from a sync"}},
        {"the same number twice", {writes(5), writes(5)}, 1, {}},
        {"a number, then an object", {writes(5), writes(Json{{"a", 1}})}, 2, {}},
        {"the folder removed",
         {[](const QString& file) {
             ASSERT_TRUE(QDir(QFileInfo(file).path()).removeRecursively());
         }},
         0,
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString folder = dir.filePath("vaylo");
        const QString file = folder + "/preferences.json";
        JsonFilePreferencesStore store(file);
        VirtualClock clock{QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)};
        HistoryService history{&store, &clock};
        std::vector<std::string> made;
        const auto add = [&] {
            clock.advance(60000);
            made.push_back("flip " + std::to_string(made.size() + 1));
            runTask(history.addEntry("coin", QString::fromStdString(made.back())));
        };
        for (int n = 0; n < 3; ++n)
            add();
        store.setString("cosmetic_selected_theme", "forest");
        ASSERT_EQ(runTask(history.getEntries()).size(), 3u) << "what the app shows";
        // What the app would log, as it does: the warning of the same bytes met again at once,
        // the copy's place once the write is over.
        QStringList logged;
        store.setDataNoticeListener([&] {
            if (const std::optional<QString> warning = store.takeWarning())
                logged.append(*warning);
        });

        for (const Outside& outside : row.outside) {
            const qsizetype before = logged.size();
            outside(file);
            const QByteArray outsideBytes = readBytes(file);
            add();
            if (const std::optional<QString> copy = store.takeDamagedDataNotice())
                logged.append(*copy);
            if (row.copies > 0) {
                EXPECT_EQ(logged.size(), before + 1) << "each value met is told once";
            }
            if (row.copies > 0 && logged.size() > before) {
                const QString copy = logged.back().contains(" kept as ")
                                         ? logged.back().section(QStringLiteral(" kept as "), 1)
                                         : logged.back();
                EXPECT_EQ(readBytes(copy), outsideBytes) << "the outside bytes as they were";
            }
        }

        JsonFilePreferencesStore reopened(file);
        HistoryService fromDisk{&reopened, &clock};
        std::vector<std::string> results;
        for (const Json& e : runTask(fromDisk.getEntries()))
            results.push_back(e["result"].get<std::string>());
        std::vector<std::string> expected(made.rbegin(), made.rend());
        expected.insert(expected.end(), row.extra.begin(), row.extra.end());
        EXPECT_EQ(results, expected) << readBytes(file).toStdString();
        EXPECT_EQ(reopened.getString("cosmetic_selected_theme"), "forest");
        const QStringList copies =
            QDir(folder).entryList({QStringLiteral("preferences.json.damaged-*")}, QDir::Files);
        EXPECT_EQ(std::size_t(copies.size()), row.copies) << copies.join(", ").toStdString();
        if (row.copies == 0) {
            EXPECT_TRUE(logged.isEmpty()) << logged.join("\n").toStdString();
        }
    }
}

// What the history shows after another program wrote into the file is in the file once the app
// has quit, with no change after the read (the History screen only): the join of the session's
// entries with whatever the file holds is written, not only kept in memory. The app's quit is
// saveKeptChanges.
TEST(HistoryUndecodableTest, WhatTheHistoryShowsAfterAnOutsideWriteIsInTheFileAtQuit) {
    Json foreign = {
        {"type", "coin"}, {"result", "from a sync"}, {"timestamp", "2025-12-01T10:00:00.000Z"}};
    foreign["id"] = HistoryService::stableEntryId(foreign).toStdString();
    const auto withHistory = [](const Json& value) {
        return QByteArray::fromStdString(
            Json{{"cosmetic_selected_theme", "forest"}, {"history_entries", value}}.dump());
    };
    const struct {
        const char* name;
        QByteArray outside;              // the file's bytes as the other program leaves them
        std::vector<std::string> extra;  // results the file gives besides the app's
        bool copied;                     // its bytes are kept aside
    } rows[] = {
        {"a number", withHistory(5), {}, true},
        {"an object", withHistory(Json{{"a", 1}}), {}, true},
        {"a list of other entries",
         withHistory(Json::array({foreign}).dump()),
         {"from a sync"},
         false},
        {"garbage in place of the whole file", "garbage", {}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString file = dir.filePath("preferences.json");
        std::vector<std::string> shown;
        {
            JsonFilePreferencesStore store(file);
            VirtualClock clock{QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)};
            HistoryService history{&store, &clock};
            std::vector<std::string> made;
            for (int n = 1; n <= 3; ++n) {
                clock.advance(60000);
                made.push_back("flip " + std::to_string(n));
                runTask(history.addEntry("coin", QString::fromStdString(made.back())));
            }
            store.setString("cosmetic_selected_theme", "forest");
            {
                QSaveFile outside(file);
                ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
                outside.write(row.outside);
                ASSERT_TRUE(outside.commit());
            }
            for (const Json& e : runTask(history.getEntries()))
                shown.push_back(e["result"].get<std::string>());
            std::vector<std::string> expected(made.rbegin(), made.rend());
            expected.insert(expected.end(), row.extra.begin(), row.extra.end());
            EXPECT_EQ(shown, expected) << "what the History screen shows";
            EXPECT_EQ(store.takeDamagedDataNotice().has_value(), row.copied);
            EXPECT_EQ(store.saveKeptChanges(std::chrono::seconds(2)), QStringList{});
        }
        JsonFilePreferencesStore reopened(file);
        HistoryService fromDisk{&reopened};
        std::vector<std::string> onDisk;
        for (const Json& e : runTask(fromDisk.getEntries()))
            onDisk.push_back(e["result"].get<std::string>());
        EXPECT_EQ(onDisk, shown) << readBytes(file).toStdString();
        EXPECT_EQ(reopened.getString("cosmetic_selected_theme"), "forest");
    }
}

// A value of the history the app cannot read, met at start after start, is copied aside once:
// the first start tells where the copy is, later starts only log that the same data is still
// there and where its copy is, however often the history is read. Also when the rest of the
// file changed between the starts.
TEST(HistoryUndecodableTest, AValueKeptAsideIsKeptOnceAcrossStarts) {
    const struct {
        const char* name;
        Json value;
        bool themeChanges;  // each start picks another theme, so the file's bytes differ
    } rows[] = {
        {"a text of 1 MB", std::string(1 << 20, 'x'), false},
        {"a number, the theme changed at each start", 5, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString file = dir.filePath("preferences.json");
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray::fromStdString(
                Json{{"cosmetic_selected_theme", "ocean"}, {"history_entries", row.value}}.dump()));
        }
        std::vector<QString> notices;
        QStringList logged;
        for (int start = 1; start <= 3; ++start) {
            JsonFilePreferencesStore store(file);
            HistoryService history{&store};
            store.setDataNoticeListener([&] {
                if (const std::optional<QString> warning = store.takeWarning())
                    logged.append(*warning);
            });
            EXPECT_TRUE(runTask(history.getEntries()).empty());
            EXPECT_TRUE(runTask(history.getEntries()).empty()) << "the History screen again";
            if (const std::optional<QString> copy = store.takeDamagedDataNotice())
                notices.push_back(*copy);
            if (row.themeChanges)
                store.setString("cosmetic_selected_theme", QString("theme %1").arg(start));
            EXPECT_EQ(store.saveKeptChanges(std::chrono::seconds(2)), QStringList{});
        }
        const QStringList copies =
            QDir(dir.path()).entryList({QStringLiteral("preferences.json.damaged-*")}, QDir::Files);
        EXPECT_EQ(copies.size(), 1) << copies.join(", ").toStdString();
        EXPECT_EQ(notices.size(), 1u) << "the notice once";
        if (notices.empty())
            continue;
        EXPECT_EQ(Json::parse(readBytes(notices.front()).toStdString())["history_entries"],
                  row.value);
        EXPECT_EQ(logged.size(), 2) << "each later start logs the meeting once";
        for (const QString& line : logged) {
            EXPECT_TRUE(line.contains("came back") && line.endsWith(notices.front()))
                << line.toStdString();
        }
    }
}

// One moment is one entry however its time is written, and a clear stays a clear through any
// restore of an older file: a file from before the clear put back as it was, or with its times
// written another way ("+00:00", another zone, no milliseconds; the stored ids as they were or
// none), brings nothing back; the same entries rewritten that way with no clear are not counted
// twice.
TEST(HistoryClearTest, OneMomentIsOneEntryHoweverItsTimeIsWrittenAndAClearHoldsThroughRestores) {
    using Rewrite = std::function<void(Json & entry)>;
    // The same moment in the zone `minutes` east of UTC.
    const auto zoned = [](const char* zone, int minutes, bool keepIds) -> Rewrite {
        return [=](Json& entry) {
            const QDateTime at =
                *parseIsoDateTime(QString::fromStdString(entry["timestamp"].get<std::string>()));
            entry["timestamp"] =
                at.toUTC().addSecs(60 * minutes).toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString() +
                zone;
            if (!keepIds)
                entry.erase("id");
        };
    };
    const Rewrite asItWas = [](Json&) {};
    const Rewrite noMilliseconds = [](Json& entry) {
        std::string at = entry["timestamp"].get<std::string>();
        entry["timestamp"] = at.substr(0, at.find('.')) + "Z";
    };
    const struct {
        const char* name;
        bool clears;
        Rewrite rewrite;
    } rows[] = {
        {"a clear, then the older file put back as it was", true, asItWas},
        {"a clear, then the older file with its times +00:00", true, zoned("+00:00", 0, true)},
        {"a clear, then the older file at +02:00 without ids", true, zoned("+02:00", 120, false)},
        {"a clear, then the older file without milliseconds", true, noMilliseconds},
        {"the same entries rewritten +00:00", false, zoned("+00:00", 0, true)},
        {"the same entries rewritten at -05:30 without ids", false, zoned("-05:30", -330, false)},
        {"the same entries rewritten without milliseconds", false, noMilliseconds},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString file = dir.filePath("preferences.json");
        JsonFilePreferencesStore store(file);
        VirtualClock clock{QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC)};
        HistoryService history{&store, &clock};
        for (int n = 1; n <= 3; ++n) {
            clock.advance(60000);
            runTask(history.addEntry("coin", QString("flip %1").arg(n)));
        }
        Json older = Json::parse(readBytes(file).toStdString());
        if (row.clears) {
            clock.advance(60000);
            runTask(history.clear());
        }
        {
            Json entries = Json::parse(older["history_entries"].get<std::string>());
            for (Json& entry : entries)
                row.rewrite(entry);
            older["history_entries"] = entries.dump();
            QSaveFile outside(file);
            ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
            outside.write(QByteArray::fromStdString(older.dump()));
            ASSERT_TRUE(outside.commit());
        }
        std::vector<std::string> expected;
        if (!row.clears)
            expected = {"flip 3", "flip 2", "flip 1"};
        std::vector<std::string> shown;
        for (const Json& e : runTask(history.getEntries()))
            shown.push_back(e["result"].get<std::string>());
        EXPECT_EQ(shown, expected) << "what the History screen shows";

        clock.advance(60000);
        runTask(history.addEntry("coin", "after"));
        expected.insert(expected.begin(), "after");
        JsonFilePreferencesStore reopened(file);
        HistoryService fromDisk{&reopened};
        std::vector<std::string> onDisk;
        QSet<qint64> moments;
        for (const Json& e : runTask(fromDisk.getEntries())) {
            onDisk.push_back(e["result"].get<std::string>());
            moments.insert(
                parseIsoDateTime(QString::fromStdString(e["timestamp"].get<std::string>()))
                    ->toMSecsSinceEpoch());
        }
        EXPECT_EQ(onDisk, expected) << readBytes(file).toStdString();
        EXPECT_EQ(moments.size(), qsizetype(onDisk.size())) << "one moment, one entry";
    }
}

// A clear holds whatever the clocks do: the cleared entries never come back from a file that
// still holds them, and an entry made after the clear stays even though the clock was set back
// before it was made. A file that an older version cleared (a time only) still holds its clear.
TEST(HistoryClearTest, AClearHoldsWhenTheClockIsSetBackAndForAnOlderVersionsClear) {
    const auto at = [](int minute) {
        return QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC).addSecs(60 * minute);
    };
    QTemporaryDir dir;
    const QString file = dir.filePath("preferences.json");
    JsonFilePreferencesStore store(file);
    VirtualClock clock{at(0)};
    HistoryService history{&store, &clock};
    runTask(history.addEntry("coin", "old1"));
    clock.advance(60000);
    runTask(history.addEntry("coin", "old2"));
    const QByteArray beforeClear = readBytes(file);
    clock.advance(60000);
    runTask(history.clear());

    // The clock is set back an hour; then a backup from before the clear is put back.
    VirtualClock behind{at(-60)};
    HistoryService late{&store, &behind};
    runTask(late.addEntry("coin", "after the clear"));
    {
        QSaveFile restored(file);
        ASSERT_TRUE(restored.open(QIODevice::WriteOnly));
        restored.write(beforeClear);
        ASSERT_TRUE(restored.commit());
    }
    behind.advance(60000);
    runTask(late.addEntry("coin", "later still"));
    std::vector<std::string> results;
    for (const Json& e : runTask(history.getEntries()))
        results.push_back(e["result"].get<std::string>());
    EXPECT_EQ(results, (std::vector<std::string>{"later still", "after the clear"}));

    // An older version's clear: only a time. Entries of that time or older stay out.
    Json oldEntry = {
        {"type", "coin"}, {"result", "before"}, {"timestamp", "2026-01-01T11:00:00.000Z"}};
    oldEntry["id"] = HistoryService::stableEntryId(oldEntry).toStdString();
    Json newEntry = {
        {"type", "coin"}, {"result", "after"}, {"timestamp", "2026-01-01T13:00:00.000Z"}};
    newEntry["id"] = HistoryService::stableEntryId(newEntry).toStdString();
    const std::optional<QString> joined = HistoryService::mergeStoredLists(
        QString::fromStdString(Json::array({newEntry, oldEntry}).dump()), std::nullopt,
        QStringLiteral("2026-01-01T12:00:00.000Z"), std::nullopt);
    ASSERT_TRUE(joined);
    const Json kept = Json::parse(joined->toStdString());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["result"], "after");
}

// One copy of the app's history in a process of its own, on a real file, answering a line per
// command (tests/services/history_copy_main.cpp).
class HistoryCopy {
public:
    explicit HistoryCopy(const QString& file) {
        m_process.setProgram(QStringLiteral(VAYLO_HISTORY_COPY));
        m_process.setArguments({file});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~HistoryCopy() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    std::string say(const std::string& command) {
        m_process.write(QByteArray::fromStdString(command + "\n"));
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(test::kHangMs))
                return "no answer to " + command;
        }
        return m_process.readLine().trimmed().toStdString();
    }
    // The exit code; -1 when it did not end by itself.
    int quit() {
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(test::kHangMs) ||
            m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }

private:
    QProcess m_process;
};

class HistoryInSeveralCopiesTest : public ::testing::Test {
protected:
    // One decision of a copy, a little after the one before, so each has a time of its own: the
    // copies are separate processes on the system clock, whose times are whole milliseconds (a
    // clock granularity, not a settle; a slower machine only spaces them more).
    void decide(HistoryCopy& copy, const std::string& result) {
        QThread::msleep(3);
        EXPECT_EQ(copy.say("add " + result), "ok") << result;
    }
    // The results in the file, newest first, checked to be in time order and each once.
    std::vector<std::string> resultsOnDisk() {
        JsonFilePreferencesStore reopened(file);
        HistoryService fromDisk{&reopened};
        std::vector<std::string> results;
        QSet<QString> ids;
        std::optional<QDateTime> previous;
        for (const Json& e : runTask(fromDisk.getEntries())) {
            results.push_back(e["result"].get<std::string>());
            ids.insert(QString::fromStdString(e["id"].get<std::string>()));
            const QDateTime at = *parseIsoDateTime(QString::fromStdString(e["timestamp"]));
            if (previous) {
                EXPECT_GE(*previous, at) << "newest first";
            }
            previous = at;
        }
        EXPECT_EQ(ids.size(), static_cast<qsizetype>(results.size())) << "no duplicate";
        return results;
    }

    QTemporaryDir dir;
    const QString file = dir.filePath("preferences.json");
};

// Two copies of the app on one home, taking turns, and a backup put in the file's place from
// outside between two decisions: nothing of either copy nor of the backup is lost.
TEST_F(HistoryInSeveralCopiesTest, EveryDecisionOfEachCopyAndFromOutsideIsKept) {
    // A copy that died while it held the file left its lock behind: the next one takes it over.
    const pid_t died = ::fork();
    if (died == 0) {
        QLockFile lock(file + ".lock");
        std::_Exit(lock.lock() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(died, &status, 0), died);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFileInfo::exists(file + ".lock"));

    HistoryCopy a(file);
    HistoryCopy b(file);
    decide(a, "a1");
    decide(b, "b1");
    decide(a, "a2");
    decide(b, "b2");
    {
        Json backup = Json::array();
        for (int day = 4; day >= 1; --day) {
            Json e = {
                {"type", "coin"},
                {"result", "o" + std::to_string(day)},
                {"timestamp",
                 formatIsoUtc(QDateTime(QDate(2025, 1, day), QTime(9, 0), Qt::UTC)).toStdString()}};
            e["id"] = HistoryService::stableEntryId(e).toStdString();
            backup.push_back(e);
        }
        QSaveFile restored(file);
        ASSERT_TRUE(restored.open(QIODevice::WriteOnly));
        restored.write(QByteArray::fromStdString(
            Json{{"history_entries", backup.dump()}, {"cosmetic_selected_theme", "ocean"}}.dump()));
        ASSERT_TRUE(restored.commit());
    }
    decide(a, "a3");
    decide(b, "b3");
    const std::string all = "b3 a3 b2 a2 b1 a1 o4 o3 o2 o1";
    // What a copy shows reads the joined history, also one that did not write last.
    EXPECT_EQ(b.say("list"), all);
    EXPECT_EQ(a.say("list"), all);
    EXPECT_EQ(a.quit(), 0);
    EXPECT_EQ(b.quit(), 0);

    EXPECT_EQ(resultsOnDisk(), (std::vector<std::string>{"b3", "a3", "b2", "a2", "b1", "a1", "o4",
                                                         "o3", "o2", "o1"}));
    EXPECT_EQ(JsonFilePreferencesStore(file).getString("cosmetic_selected_theme"), "ocean")
        << "a setting no copy changed keeps the file's";
    EXPECT_FALSE(QFileInfo::exists(file + ".lock"));
}

// A clear in one copy is not undone by another copy that still holds the old history; what
// either makes after it stays.
TEST_F(HistoryInSeveralCopiesTest, AClearInOneCopyHoldsInTheOthers) {
    HistoryCopy a(file);
    HistoryCopy b(file);
    decide(a, "old1");
    decide(b, "old2");
    EXPECT_EQ(a.say("list"), "old2 old1");
    QThread::msleep(3);  // the clear's time is later than the last decision's, as decide() does
    EXPECT_EQ(a.say("clear"), "ok");
    decide(b, "new1");
    decide(a, "new2");
    EXPECT_EQ(b.say("list"), "new2 new1");
    EXPECT_EQ(a.quit(), 0);
    EXPECT_EQ(b.quit(), 0);
    EXPECT_EQ(resultsOnDisk(), (std::vector<std::string>{"new2", "new1"}));
}

// Two copies on one file, each reading what the other wrote, settle at once: a read writes only
// what the file lacks, so once both have read, reads write nothing more. Also where the copies'
// decisions share a moment, and where the cleared ids fill their record and each copy holds
// some that the other's record has no room for. (Two stores in one process stand for the two
// copies.)
TEST(HistoryInTwoCopiesTest, ReadsThatFindNothingNewWriteNothing) {
    // The file's state: a write replaces it (a new inode, or the same number again on a file
    // system that reuses them, with a new time).
    const auto state = [](const QString& file) {
        struct stat st {};
        if (::stat(QFile::encodeName(file).constData(), &st) != 0)
            return std::pair<ino_t, qint64>{};
        return std::pair<ino_t, qint64>{
            st.st_ino, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    };
    enum class Setup { SameMoment, ClearedIdsPastTheirRoom };
    const struct {
        const char* name;
        Setup setup;
    } rows[] = {
        {"two decisions at the same moment", Setup::SameMoment},
        {"cleared ids past their room", Setup::ClearedIdsPastTheirRoom},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString file = dir.filePath("preferences.json");
        if (row.setup == Setup::ClearedIdsPastTheirRoom) {
            Json ids = Json::array();
            for (std::size_t n = 0; n < HistoryService::kMaxClearedIds; ++n)
                ids.push_back("history-v1-old" + std::to_string(n));
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray::fromStdString(
                Json{{"history_cleared_ids", Json{{"ids", ids}}.dump()}}.dump()));
        }
        VirtualClock clock{QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC)};
        JsonFilePreferencesStore a(file);
        JsonFilePreferencesStore b(file);
        HistoryService inA{&a, &clock};
        HistoryService inB{&b, &clock};
        runTask(inA.getEntries());
        runTask(inB.getEntries());
        runTask(inA.addEntry("coin", "a"));
        runTask(inB.addEntry("coin", "b"));  // at the same moment
        if (row.setup == Setup::ClearedIdsPastTheirRoom) {
            clock.advance(60000);
            runTask(inB.clear());
        }
        // Each reads what the other wrote: what either lacks is written once at most.
        runTask(inA.getEntries());
        runTask(inB.getEntries());
        runTask(inA.getEntries());
        const QByteArray settled = readBytes(file);
        const auto settledState = state(file);
        for (int round = 0; round < 3; ++round) {
            for (HistoryService* copy : {&inB, &inA}) {
                runTask(copy->getEntries());
                EXPECT_EQ(state(file), settledState)
                    << "a read wrote the file again: " << readBytes(file).left(200).toStdString();
                EXPECT_EQ(readBytes(file), settled);
            }
        }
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

// One text per moment, as an add writes it; digits finer than milliseconds are part of the
// moment, so two moments a microsecond apart stay two.
TEST(IsoDateTimeTest, EveryWayOfWritingAMomentHasOneCanonicalText) {
    const std::vector<std::pair<QString, QString>> rows = {
        {"2026-03-04T05:06:07.089Z", "2026-03-04T05:06:07.089Z"},
        {"2026-03-04T05:06:07.089+00:00", "2026-03-04T05:06:07.089Z"},
        {"2026-03-04 07:06:07.089+02:00", "2026-03-04T05:06:07.089Z"},
        {"2026-03-04T00:06:07-0500", "2026-03-04T05:06:07.000Z"},
        {"20260304T050607z", "2026-03-04T05:06:07.000Z"},
        {"2026-03-04T05:06:07.000001Z", "2026-03-04T05:06:07.000001Z"},
        {"2026-03-04T05:06:07.0890010+00:00", "2026-03-04T05:06:07.089001Z"},
        {"2026-03-04T05:06:07.0895Z", "2026-03-04T05:06:07.089500Z"},
        {"2026-03-04T05:06:07.089000Z", "2026-03-04T05:06:07.089Z"},
    };
    for (const auto& [text, canonical] : rows)
        EXPECT_EQ(canonicalIsoUtc(text), canonical) << text.toStdString();
    EXPECT_EQ(canonicalIsoUtc("yesterday"), std::nullopt);
}

}  // namespace
}  // namespace vaylo
