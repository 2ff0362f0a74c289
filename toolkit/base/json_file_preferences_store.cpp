#include "toolkit/base/json_file_preferences_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace vaylo {
namespace {

std::string describe(const QString& path, const char* what, const QString& detail = {}) {
    std::string text = std::string(what) + ": " + QDir::toNativeSeparators(path).toStdString();
    if (!detail.isEmpty())
        text += " (" + detail.toStdString() + ")";
    return text;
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
    auto parsed = nlohmann::ordered_json::parse(bytes.cbegin(), bytes.cend(), nullptr,
                                                /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        // Keep the file as it is: it may still be recovered by hand, and a later start may read
        // it again.
        throw PreferencesError(describe(m_filePath, "The preferences file is corrupt"));
    }
    m_document = std::move(parsed);
    return *m_document;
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
        throw PreferencesError(describe(dir, "Cannot create the preferences folder"));
    }
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        throw PreferencesError(
            describe(m_filePath, "Cannot write the preferences file", file.errorString()));
    }
    const auto size = static_cast<qint64>(text.size());
    if (file.write(text.data(), size) != size || !file.commit()) {
        throw PreferencesError(
            describe(m_filePath, "Cannot write the preferences file", file.errorString()));
    }
    m_document = std::move(next);
}

}  // namespace vaylo
