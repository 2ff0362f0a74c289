// The preferences store of the app: one JSON object in a file, read on first use and rewritten
// whole and atomically (QSaveFile) on every change, so a crash leaves either the old or the new
// file.
//
// Other copies of the app, and anything outside it, may change the file while the store runs:
// - Every read first compares the file with what the store last read or wrote (size, time,
//   inode), every write its bytes. When it differs it is read again and joined with the
//   session's document: a key with a merge rule keeps both sides (the history), a key the
//   session changed and did not write yet keeps the session's value, every other key takes the
//   file's.
// - A write looks, joins and writes under a lock file beside the data file ("<name>.lock"), so
//   two copies never write over each other's change. A lock left by a copy that died is taken
//   over. A write waits for a held lock a moment at most, then keeps the change in memory and
//   says so (UnsavedCause::Busy); the next write tries again.
//
// Faults, and what the store does with them:
// - Only bytes read whole that are not a JSON object (empty, junk, binary, cut short, a list,
//   nested past the reading cap) are damage: the file is set aside beside it as
//   "<name>.damaged-<UTC time stamp>" (never deleted, told once through takeDamagedDataNotice)
//   and the store carries on with fresh preferences.
// - A file that cannot be opened or read (a folder in its place, no read rights, out of file
//   descriptors or memory, an I/O error) says nothing about its content and stays where it is.
//   At start this is told once through takeUnreadableDataNotice and the store runs on empty
//   preferences in memory; later, the write that meets it keeps its change unsaved. It is never
//   written over: each later read and write looks again, and once it can be read it is joined
//   as above. The same holds for a damaged file that cannot be set aside.
// - A write that fails at any step (read-only folder, full disk, a folder in the way) leaves the
//   file as it was and keeps the change in memory, where every read sees it; the next write that
//   succeeds writes it with the rest. Each key is told once through takeUnsavedDataNotice, with
//   the cause, until a write succeeds again.
// Nothing here throws or logs for a file-system fault: the caller that tells the user logs
// lastFailure. PreferencesError only for a value JSON cannot hold.
//
// Threading: UI thread only. Ownership: the caller owns the store; one store per file and
// process.
#pragma once

#include "toolkit/base/document_preferences_store.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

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

    const QString& filePath() const { return m_filePath; }
    // The damaged file's new name, once, after one was set aside.
    std::optional<QString> takeDamagedDataNotice() override;
    std::optional<QString> takeUnreadableDataNotice() override;
    std::optional<UnsavedPreferencesNotice> takeUnsavedDataNotice() override;
    QString lastFailure() const override { return m_lastFailure; }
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
        QString problem;                  // otherwise: the system's reason
    };
    DiskRead readDisk() const;
    // Moves a damaged file out of the way; false (with lastFailure set) when it cannot.
    bool setAside(const DiskRead& read);
    const nlohmann::ordered_json& load();
    // Joins what the file holds with the session's document (see above); `changed`: the keys the
    // session changed that the file does not hold yet.
    nlohmann::ordered_json merge(nlohmann::ordered_json disk, const nlohmann::ordered_json& session,
                                 const QStringList& changed) const;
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
};

}  // namespace vaylo
