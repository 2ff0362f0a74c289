// The preferences store of the app: one JSON object in a file, read on first use and rewritten
// whole and atomically (QSaveFile) on every change, so a crash leaves either the old or the new
// file.
//
// Faults, and what the store does with them:
// - A file whose content is not a JSON object (empty, junk, binary, cut short, a list, nested past
//   the reading cap), or that cannot be opened, is set aside beside it as
//   "<name>.damaged-<UTC time stamp>" (never deleted, one log line, told once through
//   takeDamagedDataNotice) and the store carries on with fresh preferences.
// - What can neither be read nor set aside (a folder in the file's place, a damaged file in a
//   read-only folder) is told once through takeUnreadableDataNotice; the store then runs on
//   empty preferences in memory and never writes over it. Each later write looks again, and once
//   the path is free or readable what it holds is kept: a key the session changed takes the
//   session's value (or both, through the key's merge rule), every other key keeps the disk's.
// - A write that fails at any step (read-only folder, full disk, a folder in the way) leaves the
//   file as it was and keeps the change in memory, where every read sees it; the next write that
//   succeeds writes it with the rest. Each key is told once through takeUnsavedDataNotice until a
//   write succeeds again.
// Nothing here throws or logs for a file-system fault: the caller that tells the user logs
// lastFailure. PreferencesError only for a value JSON cannot hold.
//
// Threading: UI thread only. Ownership: the caller owns the store; one store per file.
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

private:
    enum class DiskState { Read, Unreadable };
    // Reads the file into `out` (empty object when absent), setting a damaged one aside.
    DiskState readDisk(nlohmann::ordered_json& out);
    const nlohmann::ordered_json& load();
    void keepUnsaved(const QString& key, bool lasting);

    QString m_filePath;
    Writer m_writer;
    std::optional<nlohmann::ordered_json> m_document;
    std::optional<QString> m_setAside;
    bool m_unreadable = false;
    bool m_unreadableTold = false;
    QStringList m_unsavedKeys;
    QStringList m_toldKeys;
    UnsavedPreferencesNotice m_notice;
    QString m_lastFailure;
};

}  // namespace vaylo
