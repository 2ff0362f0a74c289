// The preferences store of the app: one JSON object in a file, read on first use and rewritten
// whole and atomically (QSaveFile) on every change, so a crash leaves either the old or the new
// file. A file whose content is not a JSON object (empty, junk, binary, cut short, a list, nested
// past the reading cap) is set aside beside it as "<name>.damaged-<UTC time stamp>" (never
// deleted, one log line) and the store carries on with fresh preferences, so the next write
// succeeds. A file that cannot be read, or a damaged one that cannot be set aside, is reported:
// every read and write throws PreferencesError while it stays so.
//
// Threading: UI thread only. Ownership: the caller owns the store; one store per file.
#pragma once

#include "toolkit/base/document_preferences_store.h"

#include <QString>

#include <optional>

namespace vaylo {

class JsonFilePreferencesStore : public DocumentPreferencesStore {
public:
    // The file under the application-data folder (QStandardPaths::AppDataLocation, which
    // depends on the application and organisation names set at start-up).
    JsonFilePreferencesStore();
    explicit JsonFilePreferencesStore(QString filePath);

    const QString& filePath() const { return m_filePath; }
    // The damaged file's new name, once, after one was set aside.
    std::optional<QString> takeDamagedDataNotice() override;

    static QString defaultFilePath();

protected:
    const nlohmann::ordered_json& documentForRead() override { return load(); }
    const nlohmann::ordered_json& documentForWrite() override { return load(); }
    void commit(nlohmann::ordered_json next) override;

private:
    const nlohmann::ordered_json& load();

    QString m_filePath;
    std::optional<nlohmann::ordered_json> m_document;
    std::optional<QString> m_setAside;
};

}  // namespace vaylo
