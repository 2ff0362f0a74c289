#include "toolkit/base/json_file_preferences_store.h"
#include "toolkit/base/memory_preferences_store.h"
#include "toolkit/core/value_errors.h"

#include "tests/support/tight_disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <limits>

namespace vaylo {
namespace {

class JsonFilePreferencesTest : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("prefs.json")) const {
        return m_dir.filePath(name);
    }
    void writeFile(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readFile(const QString& file) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }

    QTemporaryDir m_dir;
};

TEST_F(JsonFilePreferencesTest, ValuesSurviveReopeningWithTheirTypes) {
    const QString file = path(QStringLiteral("nested/deeper/prefs.json"));
    {
        JsonFilePreferencesStore store(file);
        EXPECT_FALSE(store.containsKey(QStringLiteral("theme")));
        EXPECT_FALSE(QFile::exists(file)) << "reading must not create the file";
        store.setString(QStringLiteral("theme"), QStringLiteral("ocean 🌊 “quoted”"));
        store.setInt(QStringLiteral("big"), std::numeric_limits<qint64>::max());
        store.setInt(QStringLiteral("negative"), -42);
        store.setDouble(QStringLiteral("whole"), 1.0);
        store.setDouble(QStringLiteral("ratio"), 0.1);
        store.setBool(QStringLiteral("flag"), false);
        store.setStringList(QStringLiteral("list"),
                            {QStringLiteral("a"), QString(), QStringLiteral("ü")});
        store.setStringList(QStringLiteral("empty"), {});
        store.setString(QStringLiteral("gone"), QStringLiteral("x"));
        store.remove(QStringLiteral("gone"));
    }
    JsonFilePreferencesStore store(file);
    EXPECT_EQ(store.getString(QStringLiteral("theme")), QStringLiteral("ocean 🌊 “quoted”"));
    EXPECT_EQ(store.getInt(QStringLiteral("big")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(store.getInt(QStringLiteral("negative")), -42);
    EXPECT_EQ(store.getDouble(QStringLiteral("whole")), 1.0);
    EXPECT_EQ(store.getDouble(QStringLiteral("ratio")), 0.1);
    EXPECT_EQ(store.getBool(QStringLiteral("flag")), false);
    EXPECT_EQ(store.getStringList(QStringLiteral("list")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("ü")}));
    EXPECT_EQ(store.getStringList(QStringLiteral("empty")), QStringList{});
    EXPECT_FALSE(store.containsKey(QStringLiteral("gone")));

    // A value of another type reads as absent: 1.0 stays a float, 42 an integer.
    EXPECT_EQ(store.getInt(QStringLiteral("whole")), std::nullopt);
    EXPECT_EQ(store.getDouble(QStringLiteral("negative")), std::nullopt);
    EXPECT_EQ(store.getString(QStringLiteral("flag")), std::nullopt);
    EXPECT_EQ(store.getStringList(QStringLiteral("theme")), std::nullopt);
    EXPECT_EQ(store.getBool(QStringLiteral("missing")), std::nullopt);
}

TEST_F(JsonFilePreferencesTest, FileKeepsInsertionOrderAndForeignTypesReadAsAbsent) {
    writeFile(path(), R"({"zeta":"z","alpha":[1,"two"],"huge":18446744073709551615,"n":null})");
    JsonFilePreferencesStore store(path());
    EXPECT_EQ(store.getStringList(QStringLiteral("alpha")), std::nullopt);
    EXPECT_EQ(store.getInt(QStringLiteral("huge")), std::nullopt);
    EXPECT_TRUE(store.containsKey(QStringLiteral("n")));
    EXPECT_EQ(store.getString(QStringLiteral("n")), std::nullopt);
    store.setString(QStringLiteral("beta"), QStringLiteral("b"));
    const QByteArray text = readFile(path());
    EXPECT_LT(text.indexOf("zeta"), text.indexOf("alpha"));
    EXPECT_LT(text.indexOf("alpha"), text.indexOf("beta"));
    EXPECT_TRUE(text.contains("18446744073709551615")) << "foreign values are kept as they were";
}

TEST_F(JsonFilePreferencesTest, DamagedFileIsSetAsideAndTheNextWriteSucceeds) {
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    const QByteArray cases[] = {
        "",
        "not json at all",
        QByteArray("\x00\x01\xff\xfe binary", 12),
        "[1, 2, 3]",
        "\"text\"",
        "{\"theme\": \"ocean\"",
        "{\"bad\": \"\xff\xfe\"}",
        deep,
    };
    for (const QByteArray& content : cases) {
        SCOPED_TRACE(content.left(40).toStdString());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("prefs.json"));
        writeFile(file, content);
        JsonFilePreferencesStore store(file);
        EXPECT_EQ(store.getString(QStringLiteral("theme")), std::nullopt);
        store.setString(QStringLiteral("theme"), QStringLiteral("ocean"));
        const std::optional<QString> kept = store.takeDamagedDataNotice();
        EXPECT_EQ(store.takeDamagedDataNotice(), std::nullopt) << "told once";
        EXPECT_EQ(JsonFilePreferencesStore(file).getString(QStringLiteral("theme")),
                  QStringLiteral("ocean"));
        // The damaged file is kept beside it, byte for byte.
        const QStringList aside =
            QDir(dir.path()).entryList({QStringLiteral("prefs.json.damaged-*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readFile(dir.filePath(aside.front())), content);
        // The store can say where, so the user can be told.
        EXPECT_EQ(kept, dir.filePath(aside.front()));
    }
    // A valid file is read, not set aside.
    writeFile(path(), R"({"theme":"forest"})");
    EXPECT_EQ(JsonFilePreferencesStore(path()).getString(QStringLiteral("theme")),
              QStringLiteral("forest"));
    EXPECT_TRUE(QDir(m_dir.path()).entryList({QStringLiteral("*.damaged-*")}).isEmpty());
    EXPECT_EQ(JsonFilePreferencesStore(path()).takeDamagedDataNotice(), std::nullopt);
    // Asking first reads the file, so a damaged one is found without any other read.
    writeFile(path(), "{broken");
    JsonFilePreferencesStore unread(path());
    const std::optional<QString> kept = unread.takeDamagedDataNotice();
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->contains(QStringLiteral(".damaged-")));
}

QByteArray fileBytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One session against a real file system that refuses writes: values stored before, changes
// made while writes fail, then the fault mended. Until a write succeeds the file keeps exactly
// what it held, a new start reads it whole, and every key is told once.
void checkSessionWhileWritesFail(const QString& file, const std::function<void()>& breakWrites,
                                 const std::function<void()>& mend, bool lasting) {
    JsonFilePreferencesStore store(file);
    int told = 0;
    store.setUnsavedDataListener([&] { ++told; });
    store.setString(QStringLiteral("before"), QStringLiteral("kept"));
    store.setString(QStringLiteral("history"), QString(4000, QLatin1Char('h')));
    const QByteArray onDisk = fileBytes(file);
    ASSERT_FALSE(onDisk.isEmpty());
    const QString folder = QFileInfo(file).absolutePath();

    breakWrites();
    // Where the fault is a file in the folder's place, the file is out of reach meanwhile.
    const bool inPlace = QFileInfo(folder).isDir();
    store.setString(QStringLiteral("history"), QStringLiteral("one"));
    if (inPlace) {
        EXPECT_EQ(fileBytes(file), onDisk) << "a failed write left the file as it was";
    }
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(store.lastFailure().contains(QDir::toNativeSeparators(file)))
        << store.lastFailure().toStdString();
    const std::optional<UnsavedPreferencesNotice> notice = store.takeUnsavedDataNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->keys, QStringList{QStringLiteral("history")});
    EXPECT_EQ(notice->lasting, lasting);
    // The same key again is not told again; a new one is, alone.
    store.setString(QStringLiteral("history"), QStringLiteral("two"));
    store.setInt(QStringLiteral("vibe"), 2);
    store.remove(QStringLiteral("before"));
    EXPECT_EQ(told, 3);
    const std::optional<UnsavedPreferencesNotice> more = store.takeUnsavedDataNotice();
    ASSERT_TRUE(more);
    EXPECT_EQ(more->keys, (QStringList{QStringLiteral("vibe"), QStringLiteral("before")}));
    EXPECT_EQ(store.takeUnsavedDataNotice(), std::nullopt);
    // Everything done in the session reads back.
    EXPECT_EQ(store.getString(QStringLiteral("history")), QStringLiteral("two"));
    EXPECT_EQ(store.getInt(QStringLiteral("vibe")), 2);
    EXPECT_FALSE(store.containsKey(QStringLiteral("before")));
    // Closed now, the next start finds the file whole: nothing damaged, nothing left beside it.
    if (inPlace) {
        EXPECT_EQ(fileBytes(file), onDisk);
        JsonFilePreferencesStore nextStart(file);
        EXPECT_EQ(nextStart.getString(QStringLiteral("before")), QStringLiteral("kept"));
        EXPECT_EQ(nextStart.takeDamagedDataNotice(), std::nullopt);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
    }

    mend();
    store.setBool(QStringLiteral("later"), true);
    EXPECT_TRUE(store.unsavedKeys().isEmpty());
    JsonFilePreferencesStore reopened(file);
    EXPECT_EQ(reopened.getString(QStringLiteral("history")), QStringLiteral("two"));
    EXPECT_EQ(reopened.getInt(QStringLiteral("vibe")), 2);
    EXPECT_EQ(reopened.getBool(QStringLiteral("later")), true);
    EXPECT_FALSE(reopened.containsKey(QStringLiteral("before")));
    // A new run of failures tells again, and again leaves the file alone.
    if (lasting)
        return;
    const QByteArray saved = fileBytes(file);
    breakWrites();
    store.setString(QStringLiteral("history"), QStringLiteral("three"));
    EXPECT_EQ(told, 4);
    EXPECT_EQ(fileBytes(file), saved);
    mend();
}

// A full disk: a small file system of its own, filled up (or a file-size limit in a child).
TEST(JsonFilePreferencesFullDiskTest, FailedWritesLeaveTheFileWholeAreToldOnceAndWrittenLater) {
    test::runOnTightDisk([](test::TightDisk& disk) {
        checkSessionWhileWritesFail(
            disk.path(QStringLiteral("data/prefs.json")), [&] { disk.fill(); },
            [&] { disk.free(); }, /*lasting=*/false);
    });
}

// A folder that cannot be written; under rights that ignore permissions, a plain file in the
// folder's place, which no rights can write through.
TEST_F(JsonFilePreferencesTest, FailedWritesToAReadOnlyFolderAreKeptAndToldAsLasting) {
    const QString folder = path(QStringLiteral("data"));
    const auto writable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    checkSessionWhileWritesFail(
        folder + QStringLiteral("/prefs.json"),
        [&] {
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            if (!QFileInfo(folder).isWritable())
                return;
            QFile::setPermissions(folder, writable);
            ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".away")));
            writeFile(folder, "in the way");
        },
        [&] {
            if (QFileInfo(folder).isDir()) {
                QFile::setPermissions(folder, writable);
                return;
            }
            QFile::remove(folder);
            ASSERT_TRUE(QDir().rename(folder + QStringLiteral(".away"), folder));
        },
        /*lasting=*/true);
}

// What can be neither read nor set aside is told at start; the store runs in memory, never
// writes over it, and writes the session's changes over what the path holds once it is usable.
TEST_F(JsonFilePreferencesTest, UnreadableDataIsToldAtStartAndNeverOverwritten) {
    struct Row {
        const char* name;
        std::function<void(const QString& folder, const QString& file)> make;
        std::function<void(const QString& folder, const QString& file)> mend;
        bool needsRights;  // the fault is made of permissions
    };
    const auto folderWritable = [](const QString& folder) {
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    const Row rows[] = {
        {"folder in the file's place",
         [](const QString&, const QString& file) {
             ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/inside")));
         },
         [](const QString&, const QString& file) { QDir(file).removeRecursively(); }, false},
        {"unreadable file in a read-only folder",
         [this](const QString& folder, const QString& file) {
             writeFile(file, R"({"theme":"forest","keep":1})");
             QFile::setPermissions(file, QFileDevice::Permissions{});
             QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
         },
         [folderWritable](const QString& folder, const QString& file) {
             folderWritable(folder);
             QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/prefs.json");
        row.make(folder, file);
        if (row.needsRights && QFileInfo(file).isReadable()) {
            row.mend(folder, file);
            std::cout << "[ SKIPPED  ] " << row.name
                      << ": running with rights that ignore permissions\n";
            continue;
        }
        JsonFilePreferencesStore store(file);
        int told = 0;
        store.setUnsavedDataListener([&] { ++told; });
        EXPECT_EQ(store.takeUnreadableDataNotice(), file);
        EXPECT_EQ(store.takeUnreadableDataNotice(), std::nullopt) << "told once";
        EXPECT_EQ(store.takeDamagedDataNotice(), std::nullopt);
        EXPECT_EQ(store.getString(QStringLiteral("theme")), std::nullopt);
        store.setString(QStringLiteral("theme"), QStringLiteral("ocean"));
        store.setString(QStringLiteral("history"), QStringLiteral("[1]"));
        EXPECT_EQ(store.getString(QStringLiteral("theme")), QStringLiteral("ocean"));
        EXPECT_EQ(told, 0) << "the notice at start said it already";
        EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.damaged-*")}).isEmpty());

        row.mend(folder, file);
        store.setString(QStringLiteral("history"), QStringLiteral("[2]"));
        JsonFilePreferencesStore reopened(file);
        EXPECT_EQ(reopened.getString(QStringLiteral("theme")), QStringLiteral("ocean"));
        EXPECT_EQ(reopened.getString(QStringLiteral("history")), QStringLiteral("[2]"));
        if (row.needsRights) {
            EXPECT_EQ(reopened.getInt(QStringLiteral("keep")), 1) << "what it held stays";
        }
    }
}

// A file that cannot be opened in a folder that can be written is set aside like a damaged one.
TEST_F(JsonFilePreferencesTest, UnreadableFileIsSetAside) {
    writeFile(path(), R"({"theme":"forest"})");
    QFile::setPermissions(path(), QFileDevice::Permissions{});
    if (QFileInfo(path()).isReadable())
        GTEST_SKIP() << "running with rights that ignore permissions";
    JsonFilePreferencesStore store(path());
    EXPECT_EQ(store.getString(QStringLiteral("theme")), std::nullopt);
    const std::optional<QString> kept = store.takeDamagedDataNotice();
    ASSERT_TRUE(kept);
    EXPECT_TRUE(QFileInfo::exists(*kept));
    store.setString(QStringLiteral("theme"), QStringLiteral("ocean"));
    EXPECT_EQ(JsonFilePreferencesStore(path()).getString(QStringLiteral("theme")),
              QStringLiteral("ocean"));
}

TEST_F(JsonFilePreferencesTest, NonFiniteNumbersAreRefused) {
    JsonFilePreferencesStore store(path());
    for (double v :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(store.setDouble(QStringLiteral("x"), v), PreferencesError);
    }
    EXPECT_FALSE(store.containsKey(QStringLiteral("x")));
    EXPECT_FALSE(QFile::exists(path()));
}

TEST(MemoryPreferencesStoreTest, FailsReadsAndWritesOnDemand) {
    MemoryPreferencesStore store;
    store.setInt(QStringLiteral("count"), 3);

    store.setFailWrites(true);
    EXPECT_THROW(store.setInt(QStringLiteral("count"), 4), PreferencesError);
    EXPECT_THROW(store.remove(QStringLiteral("count")), PreferencesError);
    EXPECT_EQ(store.getInt(QStringLiteral("count")), 3) << "reads still work";

    store.setFailReads(true);
    EXPECT_THROW(store.getInt(QStringLiteral("count")), PreferencesError);
    EXPECT_THROW(store.containsKey(QStringLiteral("count")), PreferencesError);

    store.setFailWrites(false);
    store.setInt(QStringLiteral("count"), 5);  // writes work while reads fail
    store.setFailReads(false);
    EXPECT_EQ(store.getInt(QStringLiteral("count")), 5);
    EXPECT_EQ(store.contents().dump(), R"({"count":5})");
    EXPECT_THROW(store.setContents(nlohmann::ordered_json::array()), ArgumentError);
    EXPECT_EQ(store.contents().dump(), R"({"count":5})");
}

TEST(PreferencesInstanceTest, InstalledStoreReplacesTheFileStoreUntilCleared) {
    MemoryPreferencesStore memory;
    PreferencesStore::setInstance(&memory);
    EXPECT_EQ(&PreferencesStore::instance(), &memory);
    PreferencesStore::setInstance(nullptr);
    auto* fileStore = dynamic_cast<JsonFilePreferencesStore*>(&PreferencesStore::instance());
    ASSERT_NE(fileStore, nullptr);
    EXPECT_EQ(fileStore->filePath(), JsonFilePreferencesStore::defaultFilePath());
    EXPECT_TRUE(fileStore->filePath().endsWith(QStringLiteral("/preferences.json")));
}

}  // namespace
}  // namespace vaylo
