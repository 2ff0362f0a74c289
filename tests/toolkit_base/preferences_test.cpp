#include "toolkit/base/json_file_preferences_store.h"
#include "toolkit/base/memory_preferences_store.h"
#include "toolkit/core/value_errors.h"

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

// Real faults of the file system and one simulated (a full disk), each row driven through the
// same session: a value stored before, changes made while writes fail, then the fault is mended.
// Under rights that ignore permissions the folder-rights rows use a plain file in the folder's
// place, which no rights can write through.
TEST_F(JsonFilePreferencesTest, FailedWritesAreKeptToldOnceAndWrittenByTheNextGoodWrite) {
    struct Row {
        const char* name;
        bool lasting;
    };
    const Row rows[] = {{"read-only folder", true}, {"full disk", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        const QString file = folder + QStringLiteral("/prefs.json");
        bool diskFull = false;
        JsonFilePreferencesStore store(file, [&](const QString& path, const QByteArray& bytes) {
            return diskFull ? QStringLiteral("No space left on device")
                            : JsonFilePreferencesStore::writeAtomically(path, bytes);
        });
        int told = 0;
        store.setUnsavedDataListener([&] { ++told; });
        store.setString(QStringLiteral("before"), QStringLiteral("kept"));

        std::function<void()> mend;
        if (row.lasting) {
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            if (QFileInfo(folder).isWritable()) {
                QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
                ASSERT_TRUE(QDir(folder).removeRecursively());
                writeFile(folder, "in the way");
                mend = [&] { QFile::remove(folder); };
            } else {
                mend = [&] {
                    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner);
                };
            }
        } else {
            diskFull = true;
            mend = [&] { diskFull = false; };
        }

        store.setString(QStringLiteral("history"), QStringLiteral("one"));
        EXPECT_EQ(told, 1);
        const std::optional<UnsavedPreferencesNotice> notice = store.takeUnsavedDataNotice();
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->keys, QStringList{QStringLiteral("history")});
        EXPECT_EQ(notice->lasting, row.lasting);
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

        mend();
        store.setBool(QStringLiteral("later"), true);
        EXPECT_TRUE(store.unsavedKeys().isEmpty());
        JsonFilePreferencesStore reopened(file);
        EXPECT_EQ(reopened.getString(QStringLiteral("history")), QStringLiteral("two"));
        EXPECT_EQ(reopened.getInt(QStringLiteral("vibe")), 2);
        EXPECT_EQ(reopened.getBool(QStringLiteral("later")), true);
        EXPECT_FALSE(reopened.containsKey(QStringLiteral("before")));
        // A new run of failures tells again.
        if (row.lasting)
            continue;
        diskFull = true;
        store.setString(QStringLiteral("history"), QStringLiteral("three"));
        EXPECT_EQ(told, 4);
    }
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
