#include "toolkit/base/json_file_preferences_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <utility>

#include "toolkit/core/bounded_json.h"
#include "toolkit/core/debug_log.h"

namespace vaylo {
namespace {

std::string describe(const QString& path, const char* what, const QString& detail = {}) {
    std::string text = std::string(what) + ": " + QDir::toNativeSeparators(path).toStdString();
    if (!detail.isEmpty())
        text += " (" + detail.toStdString() + ")";
    return text;
}

// "prefs.json.damaged-20261214T203000Z", or with " (2)", " (3)" ... when that name is taken.
QString asidePath(const QString& path) {
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = path + QStringLiteral(".damaged-") + stamp;
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = base + QStringLiteral(" (%1)").arg(n);
    return candidate;
}

// A write that cannot work until someone changes the folder's or file's permissions.
bool lastingWriteFailure(const QString& filePath) {
    const QFileInfo file(filePath);
    const QFileInfo folder(file.absolutePath());
    return (folder.exists() && !folder.isWritable()) || (file.exists() && !file.isWritable());
}

}  // namespace

JsonFilePreferencesStore::JsonFilePreferencesStore() : m_filePath(defaultFilePath()) {}

JsonFilePreferencesStore::JsonFilePreferencesStore(QString filePath)
    : m_filePath(std::move(filePath)) {}

QString JsonFilePreferencesStore::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/preferences.json");
}

const nlohmann::ordered_json& JsonFilePreferencesStore::load() {
    if (m_document)
        return *m_document;

    QFile file(m_filePath);
    if (!file.exists()) {
        m_document = nlohmann::ordered_json::object();
        return *m_document;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw PreferencesError(
            describe(m_filePath, "Cannot read the preferences file", file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw PreferencesError(
            describe(m_filePath, "Cannot read the preferences file", file.errorString()));
    }
    file.close();
    auto parsed = parseBoundedOrderedJson(std::string_view(bytes.constData(), bytes.size()));
    if (parsed.is_discarded() || !parsed.is_object()) {
        // Damaged (a crash during a write can leave an empty file): set it aside for whoever
        // wants to look at it and start afresh, so the history and the theme can be saved again.
        const QString aside = asidePath(m_filePath);
        if (!QFile::rename(m_filePath, aside))
            throw PreferencesError(describe(m_filePath, "The preferences file is corrupt"));
        debugPrint("[Preferences] The preferences file was damaged; set aside as " +
                   QDir::toNativeSeparators(aside).toStdString() + ", starting afresh.");
        m_setAside = aside;
        parsed = nlohmann::ordered_json::object();
    }
    m_document = std::move(parsed);
    return *m_document;
}

std::optional<QString> JsonFilePreferencesStore::takeDamagedDataNotice() {
    try {
        load();
    } catch (const PreferencesError&) {
        // Unreadable, not damaged: every read reports that itself.
    }
    return std::exchange(m_setAside, std::nullopt);
}

void JsonFilePreferencesStore::commit(nlohmann::ordered_json next) {
    std::string text;
    try {
        text = next.dump();
    } catch (const nlohmann::json::exception& e) {
        throw PreferencesError(std::string("Cannot encode the preferences: ") + e.what());
    }

    const QString dir = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(dir)) {
        throw PreferencesError(describe(dir, "Cannot create the preferences folder"),
                               lastingWriteFailure(m_filePath));
    }
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        throw PreferencesError(
            describe(m_filePath, "Cannot write the preferences file", file.errorString()),
            lastingWriteFailure(m_filePath));
    }
    const auto size = static_cast<qint64>(text.size());
    if (file.write(text.data(), size) != size || !file.commit()) {
        throw PreferencesError(
            describe(m_filePath, "Cannot write the preferences file", file.errorString()),
            lastingWriteFailure(m_filePath));
    }
    m_document = std::move(next);
}

}  // namespace vaylo
