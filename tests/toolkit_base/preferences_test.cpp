#include "toolkit/base/json_file_preferences_store.h"
#include "toolkit/base/memory_preferences_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

TEST_F(JsonFilePreferencesTest, ReadOnlyFolderKeepsFailingAndSaysItLasts) {
    const QString folder = path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/prefs.json");
    writeFile(file, "junk");
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (QFileInfo(folder).isWritable())
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    JsonFilePreferencesStore store(file);
    // It cannot be set aside: reported, never silently replaced.
    EXPECT_THROW(store.getString(QStringLiteral("theme")), PreferencesError);
    QFile::remove(file);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            JsonFilePreferencesStore(file).setString(QStringLiteral("theme"), QStringLiteral("x"));
            ADD_FAILURE() << "a write into a read-only folder succeeded";
        } catch (const PreferencesError& error) {
            EXPECT_TRUE(error.isLasting());
        }
    }
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(JsonFilePreferencesTest, FailedWriteThrowsAndKeepsThePreviousValue) {
    const QString folder = path(QStringLiteral("folder"));
    const QString file = folder + QStringLiteral("/prefs.json");
    JsonFilePreferencesStore store(file);
    store.setString(QStringLiteral("k"), QStringLiteral("before"));

    // Replace the folder by a plain file: the next atomic write cannot happen.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    writeFile(folder, "in the way");
    EXPECT_THROW(store.setString(QStringLiteral("k"), QStringLiteral("after")), PreferencesError);
    EXPECT_THROW(store.remove(QStringLiteral("k")), PreferencesError);
    EXPECT_EQ(store.getString(QStringLiteral("k")), QStringLiteral("before"));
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
