// The preferences store of the app: one JSON object in a file, read on first use and rewritten
// whole and atomically (QSaveFile) on every change, so a crash leaves either the old or the new
// file.
//
// Other copies of the app, and anything outside it, may change the file while the store runs:
// - Every read first compares the file with what the store last read or wrote (size, time,
//   inode), every write its bytes. When it differs it is read again and joined with the
//   session's document: a key with a merge rule keeps both sides (the history), a key the
//   session changed and did not write yet keeps the session's value, every other key takes the
//   file's. A file that is gone (its folder removed) joins nothing: the next write puts the
//   session's whole document back. A join met by a read that leaves the session's document
//   other than the file (the session's history joined with another program's value) is written
//   at once, so what the app shows is on disk without another change.
// - A write looks, joins and writes under a lock file beside the data file ("<name>.lock"), so
//   two copies never write over each other's change. A lock left by a copy that ended is taken
//   over. A write never waits for a lock that a running copy holds: it keeps the change in
//   memory (UnsavedCause::Busy) and tries again later. A lock that cannot be made or taken over
//   for any other reason (a folder in its place, a read-only folder, a file nobody can remove)
//   does not stop the write: it goes on without the lock, and takeWarning names the lock file
//   and the cause once.
//
// Faults, and what the store does with them:
// - Only bytes read whole that are not a JSON object (empty, junk, binary, cut short, a list,
//   nested past the reading cap) are damage: under the lock and after a fresh read, the file is
//   set aside beside it as "<name>.damaged-<UTC time stamp>" (never deleted, told once through
//   takeDamagedDataNotice). At start the store carries on with fresh preferences; damage found
//   later is replaced by the session's document. Where the file is a symbolic link, its target's
//   bytes are copied aside and the link stays; writes always go to the link's target.
// - A value of the file that a merge rule cannot read is copied aside (like damage, told through
//   takeDamagedDataNotice) before a join writes over it. The same data met again, in this run
//   or a later one (a copy beside the file holds the same bytes, or the same value), is not
//   copied again: takeWarning says it came back and where its copy is, once for each state of
//   the file met.
// - A file that cannot be opened or read (a folder in its place, no read rights, out of file
//   descriptors or memory, an I/O error) says nothing about its content and stays where it is.
//   At start this is told once through takeUnreadableDataNotice and the store runs on empty
//   preferences in memory; later, the write that meets it keeps its change unsaved. It is never
//   written over: each later read and write looks again, and once it can be read it is joined
//   as above. The same holds for a damaged file that cannot be set aside.
// - A write that fails at any step (read-only folder, full disk, a folder in the way) leaves the
//   file as it was and keeps the change in memory, where every read sees it. Each key is told
//   once through takeUnsavedDataNotice, with the cause, until a write succeeds again.
// - What is kept in memory is written by the next change, by the retries on the scheduler given
//   with setRetryScheduler (after kFirstRetryMs, then twice as long each time up to
//   kLongestRetryMs), and by saveKeptChanges at quit.
// Nothing here throws or logs for a file-system fault: the caller that tells the user logs
// lastFailure. PreferencesError only for a value JSON cannot hold.
//
// Threading: UI thread only. Ownership: the caller owns the store; one store per file and
// process.
#pragma once

#include "toolkit/base/document_preferences_store.h"
#include "toolkit/base/scheduler.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <utility>

class QLockFile;

namespace vaylo {

class JsonFilePreferencesStore : public DocumentPreferencesStore {
public:
    // Puts `bytes` at `path` whole; answers the error text, or an empty text on success. Tests
    // put a file system that refuses writes (a full disk) in the place of the real one.
    using Writer = std::function<QString(const QString& path, const QByteArray& bytes)>;

    // The file under the application-data folder (QStandardPaths::AppDataLocation, which
    // depends on the application and organisation names set at start-up).
    JsonFilePreferencesStore();
    explicit JsonFilePreferencesStore(QString filePath, Writer writer = {});
    ~JsonFilePreferencesStore() override;
    JsonFilePreferencesStore(const JsonFilePreferencesStore&) = delete;
    JsonFilePreferencesStore& operator=(const JsonFilePreferencesStore&) = delete;

    static constexpr qint64 kFirstRetryMs = 250;
    static constexpr qint64 kLongestRetryMs = 8000;

    const QString& filePath() const { return m_filePath; }
    // The damaged file's new name, once, after one was set aside.
    std::optional<QString> takeDamagedDataNotice() override;
    std::optional<QString> takeUnreadableDataNotice() override;
    UnsavedCause unreadableDataCause() const override { return m_unreadableCause; }
    std::optional<QString> keepCopyOfUndecodableValue(const QString& key) override;
    std::optional<QString> undecodableDataKey() const override { return m_undecodableKey; }
    std::optional<UnsavedPreferencesNotice> takeUnsavedDataNotice() override;
    std::optional<QString> takeWarning() override { return std::exchange(m_warning, std::nullopt); }
    void setRetryScheduler(Scheduler* scheduler) override;
    QStringList saveKeptChanges(std::chrono::milliseconds lockWait) override;
    QString lastFailure() const override { return m_lastFailure; }
    // Whether a retry is waiting on the scheduler.
    bool retryPending() const { return m_retryTimer != 0; }
    // Keys whose latest change is only in memory.
    const QStringList& unsavedKeys() const { return m_unsavedKeys; }

    static QString defaultFilePath();
    // mkpath, then replaceFileAtomically.
    static QString writeAtomically(const QString& path, const QByteArray& bytes);

protected:
    const nlohmann::ordered_json& documentForRead() override { return load(); }
    const nlohmann::ordered_json& documentForWrite() override { return load(); }
    void commit(const QString& key, nlohmann::ordered_json next) override;

public:
    // What identifies one state of the file cheaply: a replaced or rewritten file differs.
    struct Stamp {
        bool exists = false;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        quint64 inode = 0;
        quint64 device = 0;
        bool operator==(const Stamp&) const = default;
    };

private:
    struct DiskRead {
        enum Kind { Read, Damaged, Unreadable, FolderInTheWay } kind = Read;
        nlohmann::ordered_json document;  // Read: the file's object (empty when absent)
        Stamp stamp;                      // Read: the state read
        QByteArray digest;                // Read: of the bytes read; empty when absent
        QByteArray bytes;                 // Read, Damaged: what was read
        QString problem;                  // otherwise: the system's reason
    };
    DiskRead readDisk() const;
    // Where writes go: the file, or the target of the link standing in its place.
    QString writePath() const;
    // Takes the lock within `wait`; false when a running copy holds it. When it cannot be taken
    // for another reason the caller goes on without it (the warning says so).
    bool takeLock(QLockFile& lock, std::chrono::milliseconds wait);
    // Keeps a damaged file's bytes beside it (renamed, or copied from a link's target); false
    // (with lastFailure set) when it cannot.
    bool setAside(const DiskRead& read);
    // Under the lock, looks at the file afresh, joins it with `next` (`changed`: the keys the
    // session changed that the file does not hold yet), sets damage aside and writes. `next`
    // becomes the session's document either way; nullopt when written, else why not.
    std::optional<UnsavedCause> writeDocument(nlohmann::ordered_json next,
                                              const QStringList& changed,
                                              std::chrono::milliseconds lockWait);
    bool somethingKept() const { return !m_unsavedKeys.isEmpty() || m_rewriteWanted; }
    void scheduleRetry();
    void retry();
    void cancelRetry();
    const nlohmann::ordered_json& load();
    // Joins what the file holds with the session's document (see above); `changed`: the keys the
    // session changed that the file does not hold yet. `unread` gets the keys whose value in the
    // file no rule could read and the join leaves out.
    nlohmann::ordered_json merge(nlohmann::ordered_json disk, const nlohmann::ordered_json& session,
                                 const QStringList& changed, QStringList* unread) const;
    // Keeps a copy of `read`'s bytes beside the file because the values of `keys` in it cannot
    // be understood and are about to be written over, and tells of it like a damaged file:
    // where the copy is; nullopt, with lastFailure set, when no copy could be made. Data met
    // before, in this run or an earlier one, is not copied again (keptCopyOf): the warning says
    // that it came back, once for each state of the file met.
    std::optional<QString> keepCopyOfUndecodable(const DiskRead& read, const QStringList& keys);
    // A copy beside the file, of this run or an earlier one, that holds `read`'s bytes or the
    // same values of `keys`.
    std::optional<QString> keptCopyOf(const DiskRead& read, const QStringList& keys) const;
    // The keys whose values differ between two documents.
    static QStringList differingKeys(const nlohmann::ordered_json& a,
                                     const nlohmann::ordered_json& b);
    // Writes the session's document because `keys` of it differ from the file just read and
    // joined; what cannot be written is kept as a change of those keys.
    void writeJoined(const QStringList& keys);
    void keepUnsaved(const QString& key, UnsavedCause cause);

    QString m_filePath;
    Writer m_writer;
    std::optional<nlohmann::ordered_json> m_document;
    // The file as last read or written; nullopt when it must be read before the next write.
    std::optional<Stamp> m_seen;
    QByteArray m_seenDigest;
    std::optional<QString> m_setAside;
    bool m_unreadable = false;
    bool m_unreadableTold = false;
    QStringList m_unsavedKeys;
    QStringList m_toldKeys;
    UnsavedPreferencesNotice m_notice;
    QString m_lastFailure;
    UnsavedCause m_unreadableCause = UnsavedCause::Unreadable;
    // Damage was found after start and its place still waits for the session's document.
    bool m_rewriteWanted = false;
    std::optional<QString> m_undecodableKey;
    // Copies kept of damage behind a link, by the digest of the bytes.
    std::map<QByteArray, QString> m_copies;
    // The state of the file whose undecodable value was last told of, and where its copy is.
    struct Met {
        Stamp stamp;
        QByteArray digest;
        QString copy;
    };
    std::optional<Met> m_lastMet;
    std::optional<QString> m_warning;
    QStringList m_toldWarnings;
    Scheduler* m_retries = nullptr;
    Scheduler::TimerId m_retryTimer = 0;
    qint64 m_retryDelayMs = kFirstRetryMs;
};

}  // namespace vaylo
