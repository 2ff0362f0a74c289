#include "toolkit/base/json_file_preferences_store.h"
#include "toolkit/base/memory_preferences_store.h"
#include "toolkit/base/virtual_clock.h"
#include "toolkit/core/value_errors.h"

#include "tests/support/child_checks.h"
#include "tests/support/tight_disk.h"
#include "tests/support/wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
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
                                 const std::function<void()>& mend, UnsavedCause cause) {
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
    EXPECT_EQ(notice->cause, cause);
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
    if (cause != UnsavedCause::DiskFull)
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
            [&] { disk.free(); }, UnsavedCause::DiskFull);
    });
}

// A change kept in memory on a full disk is written once there is room, by the retries on the
// store's scheduler or by the last try at quit, without another change; what the quit cannot
// write is answered as lost.
TEST(JsonFilePreferencesFullDiskTest, KeptChangesAreWrittenByTheRetriesAndAtQuitWithoutAnother) {
    test::runOnTightDisk([](test::TightDisk& disk) {
        const QString file = disk.path(QStringLiteral("data/prefs.json"));
        const auto onDisk = [&file](const char* key) {
            return JsonFilePreferencesStore(file).getString(QString::fromUtf8(key));
        };
        VirtualClock clock;
        JsonFilePreferencesStore store(file);
        store.setRetryScheduler(&clock);
        store.setString(QStringLiteral("theme"), QStringLiteral("forest"));
        EXPECT_EQ(clock.pendingTimers(), 0u);

        disk.fill();
        store.setString(QStringLiteral("theme"), QStringLiteral("ocean"));
        clock.advance(4 * JsonFilePreferencesStore::kLongestRetryMs);
        EXPECT_EQ(onDisk("theme"), QStringLiteral("forest"));
        EXPECT_EQ(clock.pendingTimers(), 1u) << "still trying, one timer at a time";
        disk.free();
        clock.advance(JsonFilePreferencesStore::kLongestRetryMs);
        EXPECT_EQ(onDisk("theme"), QStringLiteral("ocean"));
        EXPECT_EQ(clock.pendingTimers(), 0u) << "the retries stop once it is written";

        disk.fill();
        store.setString(QStringLiteral("coin"), QStringLiteral("HEADS"));
        disk.free();
        EXPECT_EQ(store.saveKeptChanges(std::chrono::milliseconds(0)), QStringList{});
        EXPECT_EQ(onDisk("coin"), QStringLiteral("HEADS")) << "written at quit";
        EXPECT_EQ(clock.pendingTimers(), 0u);

        disk.fill();
        store.setString(QStringLiteral("coin"), QStringLiteral("TAILS"));
        EXPECT_EQ(store.saveKeptChanges(std::chrono::milliseconds(0)),
                  QStringList{QStringLiteral("coin")});
        EXPECT_EQ(clock.pendingTimers(), 0u) << "no retry after the quit";
        disk.free();
        EXPECT_EQ(onDisk("coin"), QStringLiteral("HEADS"));
    });
}

// A write that only half fits the disk says that the disk is full, not "Unknown error".
TEST(JsonFilePreferencesFullDiskTest, AWriteThatHalfFitsSaysTheDiskIsFull) {
    test::runOnTightDisk([](test::TightDisk& disk) {
        const QString file = disk.path(QStringLiteral("prefs.json"));
        JsonFilePreferencesStore store(file);
        store.setString(QStringLiteral("theme"), QStringLiteral("ocean"));
        disk.fill(8192);
        store.setString(QStringLiteral("history"), QString(200000, QLatin1Char('h')));
        const QString full = QString::fromLocal8Bit(std::strerror(disk.mounted() ? ENOSPC : EFBIG));
        EXPECT_TRUE(store.lastFailure().contains(full)) << store.lastFailure().toStdString();
        const std::optional<UnsavedPreferencesNotice> notice = store.takeUnsavedDataNotice();
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->cause, UnsavedCause::DiskFull);
        disk.free();
        EXPECT_EQ(JsonFilePreferencesStore(file).getString(QStringLiteral("theme")),
                  QStringLiteral("ocean"));
    });
}

// A folder that cannot be written, in a process that honours file modes also as root.
TEST_F(JsonFilePreferencesTest, FailedWritesToAReadOnlyFolderAreKeptAndToldAsLasting) {
    const QString folder = path(QStringLiteral("data"));
    test::runWithoutFileRights([&] {
        checkSessionWhileWritesFail(
            folder + QStringLiteral("/prefs.json"),
            [&] {
                QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
                ASSERT_FALSE(QFileInfo(folder).isWritable());
            },
            [&] {
                QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
            },
            UnsavedCause::NotWritable);
    });
}

// A data file that cannot be written, in a folder that can: told as a read-only file, not as a
// folder that cannot be written. In a process that honours file modes also as root.
TEST_F(JsonFilePreferencesTest, FailedWritesToAReadOnlyFileAreToldAsAReadOnlyFile) {
    const QString file = path(QStringLiteral("data/prefs.json"));
    test::runWithoutFileRights([&] {
        checkSessionWhileWritesFail(
            file,
            [&] {
                QFile::setPermissions(file, QFileDevice::ReadOwner);
                ASSERT_FALSE(QFileInfo(file).isWritable());
                ASSERT_TRUE(QFileInfo(QFileInfo(file).path()).isWritable());
            },
            [&] { QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner); },
            UnsavedCause::ReadOnlyFile);
    });
}

// Makes every new file descriptor of this process fail with EMFILE until the returned call.
std::function<void()> runOutOfDescriptors() {
    rlimit before{};
    ::getrlimit(RLIMIT_NOFILE, &before);
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    rlimit none = before;
    none.rlim_cur = rlim_t(lowestFree);
    EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0) << std::strerror(errno);
    return [before] { ::setrlimit(RLIMIT_NOFILE, &before); };
}

// What cannot be opened or read at start says nothing about its content: it stays where it is,
// is told once, the store runs in memory and never writes over it, and once it can be read the
// session's changes are written with what it holds. In a process that honours file modes.
TEST_F(JsonFilePreferencesTest, UnreadableDataIsToldAtStartKeptInPlaceAndJoinedLater) {
    struct Row {
        const char* name;
        std::function<void(const QString& file)> make;
        std::function<void(const QString& file)> mend;
        bool holdsData;  // a real file with data sits at the path all along
    };
    std::function<void()> descriptorsBack;
    const Row rows[] = {
        {"folder in the file's place",
         [](const QString& file) { ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/inside"))); },
         [](const QString& file) { QDir(file).removeRecursively(); }, false},
        {"file without read rights",
         [](const QString& file) { QFile::setPermissions(file, QFileDevice::WriteOwner); },
         [](const QString& file) {
             QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
         },
         true},
        {"out of file descriptors",
         [&descriptorsBack](const QString&) { descriptorsBack = runOutOfDescriptors(); },
         [&descriptorsBack](const QString&) { descriptorsBack(); }, true},
    };
    test::runWithoutFileRights([&] {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            QTemporaryDir dir;
            const QString folder = dir.filePath(QStringLiteral("data"));
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString file = folder + QStringLiteral("/prefs.json");
            if (row.holdsData)
                writeFile(file, R"({"theme":"forest","keep":1})");
            const QByteArray held = readFile(file);
            row.make(file);
            std::optional<QString> unreadable;
            std::optional<QString> damaged;
            std::optional<QString> theme = QStringLiteral("unread");
            int told = 0;
            {
                JsonFilePreferencesStore store(file);
                store.setUnsavedDataListener([&] { ++told; });
                unreadable = store.takeUnreadableDataNotice();
                EXPECT_EQ(store.takeUnreadableDataNotice(), std::nullopt) << "told once";
                damaged = store.takeDamagedDataNotice();
                theme = store.getString(QStringLiteral("theme"));
                store.setString(QStringLiteral("theme"), QStringLiteral("ocean"));
                store.setString(QStringLiteral("history"), QStringLiteral("[1]"));
                EXPECT_EQ(store.getString(QStringLiteral("theme")), QStringLiteral("ocean"));

                row.mend(file);
                // Nothing set aside, nothing written over while it could not be read.
                EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.damaged-*")}), QStringList{});
                if (row.holdsData) {
                    EXPECT_EQ(readFile(file), held);
                }
                store.setString(QStringLiteral("history"), QStringLiteral("[2]"));
            }
            EXPECT_EQ(unreadable, file);
            EXPECT_EQ(damaged, std::nullopt);
            EXPECT_EQ(theme, std::nullopt) << "the session starts on empty data";
            EXPECT_EQ(told, 0) << "the notice at start said it already";
            JsonFilePreferencesStore nextStart(file);
            EXPECT_EQ(nextStart.getString(QStringLiteral("theme")), QStringLiteral("ocean"));
            EXPECT_EQ(nextStart.getString(QStringLiteral("history")), QStringLiteral("[2]"));
            if (row.holdsData) {
                EXPECT_EQ(nextStart.getInt(QStringLiteral("keep")), 1) << "what it held stays";
            }
        }
    });
}

// The file turns unreadable, or a folder takes its place, while the store runs: a write keeps
// the change in memory with the real cause and never writes over what is there nor sets it
// aside; once it can be read again, the next write joins both.
TEST_F(JsonFilePreferencesTest, UnreadableFileMidSessionStaysInPlaceWithItsCauseTold) {
    struct Row {
        const char* name;
        std::function<void(const QString& file)> make;
        std::function<void(const QString& file)> mend;
        UnsavedCause cause;
    };
    const Row rows[] = {
        {"file without read rights",
         [](const QString& file) { QFile::setPermissions(file, QFileDevice::WriteOwner); },
         [](const QString& file) {
             QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
         },
         UnsavedCause::Unreadable},
        {"folder in the file's place",
         [](const QString& file) {
             ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".away")));
             ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/inside")));
         },
         [](const QString& file) {
             QDir(file).removeRecursively();
             ASSERT_TRUE(QFile::rename(file + QStringLiteral(".away"), file));
         },
         UnsavedCause::FolderInTheWay},
    };
    test::runWithoutFileRights([&] {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("prefs.json"));
            JsonFilePreferencesStore store(file);
            store.setString(QStringLiteral("theme"), QStringLiteral("forest"));
            // Someone else adds a key meanwhile, which the store cannot know before it reads.
            writeFile(file, R"({"theme":"forest","other":7})");
            row.make(file);
            store.setString(QStringLiteral("theme"), QStringLiteral("ocean"));
            const std::optional<UnsavedPreferencesNotice> notice = store.takeUnsavedDataNotice();
            ASSERT_TRUE(notice);
            EXPECT_EQ(notice->keys, QStringList{QStringLiteral("theme")});
            EXPECT_EQ(notice->cause, row.cause);
            EXPECT_EQ(store.getString(QStringLiteral("theme")), QStringLiteral("ocean"));
            EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")}), QStringList{});

            row.mend(file);
            EXPECT_EQ(readFile(file), R"({"theme":"forest","other":7})");
            store.setBool(QStringLiteral("later"), true);
            JsonFilePreferencesStore nextStart(file);
            EXPECT_EQ(nextStart.getString(QStringLiteral("theme")), QStringLiteral("ocean"));
            EXPECT_EQ(nextStart.getInt(QStringLiteral("other")), 7);
            EXPECT_EQ(nextStart.getBool(QStringLiteral("later")), true);
        }
    });
}

// A change made to the file from outside (a backup put back, another copy of the app) is seen
// by the next read and kept by the next write; a setting the session changed but could not
// write yet keeps the session's value.
TEST_F(JsonFilePreferencesTest, OutsideChangesAreReadAndKeptUnlessTheSessionChangedTheKey) {
    bool refuse = false;
    JsonFilePreferencesStore store(path(), [&refuse](const QString& file, const QByteArray& bytes) {
        return refuse ? QStringLiteral("No space left on device")
                      : JsonFilePreferencesStore::writeAtomically(file, bytes);
    });
    store.setString(QStringLiteral("theme"), QStringLiteral("forest"));
    store.setInt(QStringLiteral("vibe"), 1);
    store.setInt(QStringLiteral("gone"), 1);

    writeFile(path(), R"({"theme":"ocean","vibe":1,"extra":5})");
    EXPECT_EQ(store.getString(QStringLiteral("theme")), QStringLiteral("ocean"));
    EXPECT_FALSE(store.containsKey(QStringLiteral("gone")));
    refuse = true;
    store.setInt(QStringLiteral("vibe"), 2);  // kept in memory only
    refuse = false;
    writeFile(path(), R"({"theme":"sun","vibe":3,"extra":6})");
    EXPECT_EQ(store.getInt(QStringLiteral("vibe")), 2) << "the session's change is not undone";
    EXPECT_EQ(store.getString(QStringLiteral("theme")), QStringLiteral("sun"));
    store.setBool(QStringLiteral("flag"), true);
    EXPECT_EQ(nlohmann::ordered_json::parse(readFile(path()).toStdString()),
              nlohmann::ordered_json::parse(R"({"theme":"sun","vibe":2,"extra":6,"flag":true})"));
}

// Forks a copy that holds the lock beside `file` for `holdMs` (then ends, which frees it) or
// until it is killed (holdMs < 0); returns once it holds the lock.
pid_t holdLockInAnotherProcess(const QString& file, int holdMs) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        QLockFile lock(file + QStringLiteral(".lock"));
        const char ok = lock.lock() ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        if (holdMs < 0) {
            for (;;)
                ::pause();
        }
        ::usleep(useconds_t(holdMs) * 1000);
        lock.unlock();
        std::_Exit(0);
    }
    char held = 0;
    EXPECT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(held, 'y');
    return holder;
}

// Milliseconds of this thread's own time: the wall clock less the time the thread stood ready
// but waited for a processor (the kernel's schedstat), so a machine busy with other work does
// not count as a stall; a thread that sleeps or blocks (waiting for a lock) counts in full.
qint64 ownTimeMs() {
    static QElapsedTimer wall = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    qint64 waitedNs = 0;
    QFile stats(QStringLiteral("/proc/thread-self/schedstat"));
    if (stats.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = stats.readAll().split(' ');
        if (fields.size() >= 2)
            waitedNs = fields[1].toLongLong();
    }
    return wall.elapsed() - waitedNs / 1000000;
}

// Runs `call` and raises `longestMs` to the time it took, in the thread's own time.
void timeOwn(qint64& longestMs, const std::function<void()>& call) {
    const qint64 start = ownTimeMs();
    call();
    longestMs = std::max(longestMs, ownTimeMs() - start);
}

// The real scheduler, noting the longest of the callbacks it runs (the store's retries), in the
// thread's own time.
class TimedScheduler final : public Scheduler {
public:
    TimerId scheduleAfter(qint64 delayMs, Callback callback, QObject* context = nullptr) override {
        return m_real.scheduleAfter(
            delayMs, [this, callback = std::move(callback)] { timeOwn(longestMs, callback); },
            context);
    }
    void cancel(TimerId id) override { m_real.cancel(id); }

    qint64 longestMs = 0;

private:
    TimerScheduler m_real;
};

// A write refused by a file system mounted read-only is told as such, not as a matter of rights.
TEST_F(JsonFilePreferencesTest, AReadOnlyFileSystemIsToldAsItIs) {
    JsonFilePreferencesStore store(path(), [](const QString&, const QByteArray&) {
        return QString::fromLocal8Bit(std::strerror(EROFS));
    });
    store.setString(QStringLiteral("theme"), QStringLiteral("ocean"));
    const std::optional<UnsavedPreferencesNotice> notice = store.takeUnsavedDataNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->cause, UnsavedCause::ReadOnlyDisk);
}

// Another running copy of the app holds the file for 5 s: no write waits for it on the UI
// thread (no change and no retry takes a lock wait's time), each change is kept and said once as
// "busy", and all of them land after the release without another change. A lock whose owner died
// is taken over at once.
TEST_F(JsonFilePreferencesTest, AFileHeldByAnotherCopyNeverStallsAndItsChangesLandOnRelease) {
    // On a file system of its own where one can be mounted: what is measured is the wait for
    // the lock, not a busy disk's sync.
    test::TightDisk disk(qint64(64) << 20);
    const QString file = disk.path(QStringLiteral("prefs.json"));
    writeFile(file, R"({"theme":"forest","gone":1})");
    TimedScheduler retries;
    JsonFilePreferencesStore store(file);
    store.setRetryScheduler(&retries);
    ASSERT_EQ(store.getString(QStringLiteral("theme")), QStringLiteral("forest"));
    const pid_t holder = holdLockInAnotherProcess(file, 5000);
    QElapsedTimer held;
    held.start();

    std::optional<UnsavedPreferencesNotice> notice;
    qint64 longestChangeMs = 0;
    const auto timed = [&longestChangeMs](const std::function<void()>& change) {
        timeOwn(longestChangeMs, change);
    };
    // The changes come from the event loop, as a click's would: a flip, then a clear's two writes.
    QTimer::singleShot(20, [&] {
        timed([&] { store.setString(QStringLiteral("theme"), QStringLiteral("ocean")); });
        notice = store.takeUnsavedDataNotice();
    });
    QTimer::singleShot(300, [&] {
        timed([&] { store.setString(QStringLiteral("history"), QStringLiteral("[]")); });
        timed([&] { store.remove(QStringLiteral("gone")); });
    });
    const auto landed = [&] {
        const auto onDisk =
            nlohmann::ordered_json::parse(readFile(file).toStdString(), nullptr, false);
        return onDisk == nlohmann::ordered_json::parse(R"({"theme":"ocean","history":"[]"})");
    };
    EXPECT_TRUE(test::waitUntil(landed, 30000)) << readFile(file).toStdString();
    EXPECT_GE(held.elapsed(), 4900) << "written while the other copy held the file";
    // Each change and each retry writes a few bytes, in a millisecond or so of the thread's own
    // time (a wait for a processor does not count). A lock waited for on the thread takes more
    // than a second, and a third of that stands out at any machine's speed.
    EXPECT_LT(longestChangeMs, 500) << "a change waited for the other copy's lock";
    EXPECT_LT(retries.longestMs, 500) << "a retry waited for the other copy's lock";
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->cause, UnsavedCause::Busy);
    EXPECT_EQ(store.takeUnsavedDataNotice(), std::nullopt) << "the same key is not told again";
    EXPECT_TRUE(store.unsavedKeys().isEmpty());
    EXPECT_FALSE(store.retryPending());
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);

    const pid_t dies = holdLockInAnotherProcess(file, -1);
    ::kill(dies, SIGKILL);
    ASSERT_EQ(::waitpid(dies, nullptr, 0), dies);
    store.setInt(QStringLiteral("vibe"), 2);
    EXPECT_TRUE(store.unsavedKeys().isEmpty());
    JsonFilePreferencesStore nextStart(file);
    EXPECT_EQ(nextStart.getString(QStringLiteral("theme")), QStringLiteral("ocean"));
    EXPECT_EQ(nextStart.getInt(QStringLiteral("vibe")), 2);
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".lock")));
}

// A lock file that no running copy holds and that cannot be made or taken over (a folder in its
// place, a lock nobody may read left by an ended copy): the write goes on without it, the lock's
// path and cause are told once as a warning, and no other copy is blamed. In a process that
// honours file modes.
TEST_F(JsonFilePreferencesTest, ALockNoRunningCopyHoldsNeitherStopsTheWriteNorBlamesACopy) {
    struct Row {
        const char* name;
        std::function<void(const QString& lock)> make;
        const char* cause;
    };
    const Row rows[] = {
        {"a folder at the lock's place",
         [](const QString& lock) { ASSERT_TRUE(QDir().mkpath(lock + QStringLiteral("/inside"))); },
         "a folder stands in its place"},
        {"an unreadable lock of an ended copy",
         [](const QString& lock) {
             const pid_t ended = ::fork();
             if (ended == 0) {
                 QLockFile left(lock);
                 std::_Exit(left.lock() ? 0 : 1);  // _Exit leaves the lock file behind
             }
             ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
             ASSERT_TRUE(QFile::setPermissions(lock, {}));
         },
         "it cannot be read"},
    };
    test::runWithoutFileRights([&] {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("prefs.json"));
            const QString lock = file + QStringLiteral(".lock");
            row.make(lock);
            JsonFilePreferencesStore store(file);
            int warned = 0;
            int unsaved = 0;
            store.setDataNoticeListener([&] { ++warned; });
            store.setUnsavedDataListener([&] { ++unsaved; });
            store.setString(QStringLiteral("coin"), QStringLiteral("HEADS"));
            store.setString(QStringLiteral("coin"), QStringLiteral("TAILS"));
            EXPECT_EQ(JsonFilePreferencesStore(file).getString(QStringLiteral("coin")),
                      QStringLiteral("TAILS"));
            EXPECT_EQ(unsaved, 0);
            EXPECT_EQ(store.takeUnsavedDataNotice(), std::nullopt);
            EXPECT_EQ(warned, 1) << "told once";
            const std::optional<QString> warning = store.takeWarning();
            ASSERT_TRUE(warning);
            EXPECT_TRUE(warning->contains(lock)) << warning->toStdString();
            EXPECT_TRUE(warning->contains(QString::fromUtf8(row.cause))) << warning->toStdString();
            EXPECT_FALSE(warning->contains(QStringLiteral("copy of the app")));
            EXPECT_FALSE(store.lastFailure().contains(QStringLiteral("copy")));
        }
    });
}

// Damage found while the store runs, in a plain file and behind a symbolic link: set aside under
// the lock after a fresh read, told as at start, and the session's data takes its place; behind
// a link the target's bytes are copied aside and the link stays a link that later writes reach.
// Damage behind a link at start is copied aside the same way.
TEST_F(JsonFilePreferencesTest, DamageFoundLaterIsSetAsideAndToldAndALinkStaysALink) {
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "behind a link" : "a plain file");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("prefs.json"));
        const QString target = dir.filePath(QStringLiteral("elsewhere/real.json"));
        if (throughLink) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
            writeFile(target, "{}");
            ASSERT_TRUE(QFile::link(target, file));
        }
        JsonFilePreferencesStore store(file);
        int told = 0;
        store.setDataNoticeListener([&] { ++told; });
        store.setString(QStringLiteral("theme"), QStringLiteral("forest"));
        writeFile(file, "{\"theme\": \"fo");  // cut short from outside

        EXPECT_EQ(store.getString(QStringLiteral("theme")), QStringLiteral("forest"));
        EXPECT_EQ(told, 1);
        const std::optional<QString> aside = store.takeDamagedDataNotice();
        ASSERT_TRUE(aside);
        EXPECT_EQ(readFile(*aside), "{\"theme\": \"fo");
        EXPECT_EQ(QFileInfo(*aside).absolutePath(), dir.path());
        EXPECT_TRUE(store.lastFailure().contains(QStringLiteral("damaged")))
            << store.lastFailure().toStdString();
        EXPECT_FALSE(store.lastFailure().contains(QStringLiteral("JSON object")));
        EXPECT_EQ(JsonFilePreferencesStore(file).getString(QStringLiteral("theme")),
                  QStringLiteral("forest"))
            << "the session's data took its place";
        store.setString(QStringLiteral("theme"), QStringLiteral("ocean"));
        EXPECT_EQ(QFileInfo(file).isSymLink(), throughLink);
        if (throughLink) {
            EXPECT_EQ(nlohmann::ordered_json::parse(readFile(target).toStdString()),
                      nlohmann::ordered_json::parse(R"({"theme":"ocean"})"));
            // At start, damage behind the link is copied aside and the link kept.
            writeFile(target, "not json");
            JsonFilePreferencesStore nextStart(file);
            const std::optional<QString> kept = nextStart.takeDamagedDataNotice();
            ASSERT_TRUE(kept);
            EXPECT_EQ(readFile(*kept), "not json");
            EXPECT_TRUE(QFileInfo(file).isSymLink());
            nextStart.setString(QStringLiteral("theme"), QStringLiteral("sun"));
            EXPECT_EQ(nlohmann::ordered_json::parse(readFile(target).toStdString()),
                      nlohmann::ordered_json::parse(R"({"theme":"sun"})"));
        }
        EXPECT_EQ(store.takeDamagedDataNotice(), std::nullopt) << "told once";
    }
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
