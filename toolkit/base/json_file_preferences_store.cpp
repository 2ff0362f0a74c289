#include "toolkit/base/json_file_preferences_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

#include "toolkit/base/atomic_file.h"
#include "toolkit/core/bounded_json.h"

namespace vaylo {
namespace {

QString failureText(const QString& path, const char* what, const QString& detail = {}) {
    QString text = QString::fromUtf8(what) + QStringLiteral(": ") + QDir::toNativeSeparators(path);
    if (!detail.isEmpty())
        text += QStringLiteral(" (") + detail + QStringLiteral(")");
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

// A write that cannot work until someone changes the folder or the file: no rights, or
// something of the wrong kind in the way. Anything else (a full disk) may pass on the next try.
bool lastingWriteFailure(const QString& filePath) {
    const QFileInfo file(filePath);
    if (file.isDir() || (file.exists() && !file.isWritable()))
        return true;
    // The nearest folder that exists is where the file, or the folders it needs, must be made.
    QFileInfo nearest(file.absolutePath());
    while (!nearest.exists() && !nearest.isSymLink() && !nearest.isRoot())
        nearest = QFileInfo(nearest.absolutePath());
    return !nearest.isDir() || !nearest.isWritable();
}

}  // namespace

JsonFilePreferencesStore::JsonFilePreferencesStore() : m_filePath(defaultFilePath()) {}

JsonFilePreferencesStore::JsonFilePreferencesStore(QString filePath, Writer writer)
    : m_filePath(std::move(filePath)), m_writer(std::move(writer)) {}

QString JsonFilePreferencesStore::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/preferences.json");
}

QString JsonFilePreferencesStore::writeAtomically(const QString& path, const QByteArray& bytes) {
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        return QStringLiteral("Cannot create the folder ") + QDir::toNativeSeparators(dir);
    return replaceFileAtomically(path, bytes);
}

JsonFilePreferencesStore::DiskState JsonFilePreferencesStore::readDisk(
    nlohmann::ordered_json& out) {
    const QFileInfo info(m_filePath);
    if (!info.exists() && !info.isSymLink()) {
        out = nlohmann::ordered_json::object();
        return DiskState::Read;
    }
    if (info.isDir()) {
        m_lastFailure = failureText(m_filePath, "A folder stands in the place of the file");
        return DiskState::Unreadable;
    }
    QFile file(m_filePath);
    QString problem;
    nlohmann::ordered_json parsed;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
    } else {
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            problem = file.errorString();
        file.close();
        if (problem.isEmpty()) {
            parsed = parseBoundedOrderedJson(std::string_view(bytes.constData(), bytes.size()));
            if (parsed.is_discarded() || !parsed.is_object())
                problem = QStringLiteral("not a JSON object");
        }
    }
    if (problem.isEmpty()) {
        out = std::move(parsed);
        return DiskState::Read;
    }
    // Damaged (a crash during a write can leave an empty file) or unreadable: set it aside for
    // whoever wants to look at it and start afresh, so the history and the theme can be saved
    // again.
    const QString aside = asidePath(m_filePath);
    if (!QFile::rename(m_filePath, aside)) {
        m_lastFailure = failureText(m_filePath, "Cannot read the file nor set it aside", problem);
        return DiskState::Unreadable;
    }
    m_lastFailure = failureText(m_filePath, "Cannot read the file", problem);
    m_setAside = aside;
    out = nlohmann::ordered_json::object();
    return DiskState::Read;
}

const nlohmann::ordered_json& JsonFilePreferencesStore::load() {
    if (m_document)
        return *m_document;
    nlohmann::ordered_json document;
    if (readDisk(document) == DiskState::Unreadable) {
        m_unreadable = true;
        document = nlohmann::ordered_json::object();
    }
    m_document = std::move(document);
    return *m_document;
}

std::optional<QString> JsonFilePreferencesStore::takeDamagedDataNotice() {
    load();
    return std::exchange(m_setAside, std::nullopt);
}

std::optional<QString> JsonFilePreferencesStore::takeUnreadableDataNotice() {
    load();
    if (!m_unreadable || m_unreadableTold)
        return std::nullopt;
    m_unreadableTold = true;
    return m_filePath;
}

std::optional<UnsavedPreferencesNotice> JsonFilePreferencesStore::takeUnsavedDataNotice() {
    if (m_notice.keys.isEmpty())
        return std::nullopt;
    return std::exchange(m_notice, UnsavedPreferencesNotice{});
}

void JsonFilePreferencesStore::keepUnsaved(const QString& key, bool lasting) {
    if (!m_unsavedKeys.contains(key))
        m_unsavedKeys.append(key);
    // What could not be read was told at start, with what it means for the session's changes.
    if (m_unreadable || m_toldKeys.contains(key))
        return;
    m_toldKeys.append(key);
    m_notice.keys.append(key);
    m_notice.lasting = m_notice.lasting || lasting;
    announceUnsavedData();
}

void JsonFilePreferencesStore::commit(const QString& key, nlohmann::ordered_json next) {
    if (m_unreadable) {
        nlohmann::ordered_json disk;
        if (readDisk(disk) == DiskState::Unreadable) {
            m_document = std::move(next);
            keepUnsaved(key, true);
            return;
        }
        // The path is free or readable again: what it holds stays, with the session's changes
        // laid over it (merged where the key has a rule, so neither side's entries are lost).
        m_unreadable = false;
        QStringList changed = m_unsavedKeys;
        if (!changed.contains(key))
            changed.append(key);
        for (const QString& k : changed) {
            const std::string name = k.toStdString();
            const auto session = next.find(name);
            if (session == next.end()) {
                disk.erase(name);
                continue;
            }
            const auto onDisk = disk.find(name);
            const MergeRule* rule = mergeRuleFor(k);
            if (rule && onDisk != disk.end() && onDisk->is_string() && session->is_string()) {
                *onDisk = (*rule)(QString::fromStdString(onDisk->get<std::string>()),
                                  QString::fromStdString(session->get<std::string>()))
                              .toStdString();
            } else {
                disk[name] = *session;
            }
        }
        next = std::move(disk);
    }

    std::string text;
    try {
        text = next.dump();
    } catch (const nlohmann::json::exception& e) {
        throw PreferencesError(std::string("Cannot encode the preferences: ") + e.what());
    }
    const QByteArray bytes = QByteArray::fromStdString(text);
    const QString error =
        m_writer ? m_writer(m_filePath, bytes) : writeAtomically(m_filePath, bytes);
    m_document = std::move(next);
    if (error.isEmpty()) {
        m_unsavedKeys.clear();
        m_toldKeys.clear();
        m_notice = {};
        return;
    }
    m_lastFailure = failureText(m_filePath, "Cannot write the file", error);
    keepUnsaved(key, lastingWriteFailure(m_filePath));
}

}  // namespace vaylo
