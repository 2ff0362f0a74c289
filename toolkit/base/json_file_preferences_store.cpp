#include "toolkit/base/json_file_preferences_store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <utility>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#endif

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

// The nearest folder that exists on the way to `path`.
QFileInfo nearestFolder(const QString& path) {
    QFileInfo nearest(QFileInfo(path).absolutePath());
    while (!nearest.exists() && !nearest.isSymLink() && !nearest.isRoot())
        nearest = QFileInfo(nearest.absolutePath());
    return nearest;
}

bool onReadOnlyFileSystem(const QString& path) {
#ifdef Q_OS_UNIX
    struct statvfs fs {};
    const QByteArray folder = QFile::encodeName(nearestFolder(path).absoluteFilePath());
    return ::statvfs(folder.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0;
#else
    Q_UNUSED(path);
    return false;
#endif
}

// A write that cannot work until someone changes the folder or the file: no rights, or
// something of the wrong kind in the way. Anything else (a full disk) may pass on the next try.
bool lastingWriteFailure(const QString& filePath) {
    const QFileInfo file(filePath);
    if (file.isDir() || (file.exists() && !file.isWritable()))
        return true;
    // The nearest folder that exists is where the file, or the folders it needs, must be made.
    const QFileInfo nearest = nearestFolder(filePath);
    return !nearest.isDir() || !nearest.isWritable();
}

using Stamp = JsonFilePreferencesStore::Stamp;

// What stands at a path, looked at without opening it.
struct Look {
    enum Kind { Absent, File, Folder, Failed } kind = Absent;
    Stamp stamp;      // File: its state; Absent: the empty stamp
    QString problem;  // Failed: the system's reason
};

#ifdef Q_OS_UNIX
Look lookAt(const struct stat& st) {
    Look look;
    look.kind = S_ISDIR(st.st_mode) ? Look::Folder : Look::File;
    look.stamp = {true, qint64(st.st_size),
                  qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, quint64(st.st_ino),
                  quint64(st.st_dev)};
    return look;
}
#endif

Look lookAt(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return lookAt(st);
    Look look;
    // Only a name that is not there is an absent file; anything else (a file in a folder's
    // place, no right to look) says nothing about it.
    if (errno != ENOENT) {
        look.kind = Look::Failed;
        look.problem = QString::fromLocal8Bit(std::strerror(errno));
    }
    return look;
#else
    const QFileInfo info(path);
    Look look;
    if (!info.exists() && !info.isSymLink())
        return look;
    look.kind = info.isDir() ? Look::Folder : Look::File;
    look.stamp = {true, info.size(), info.lastModified().toMSecsSinceEpoch() * 1000000, 0, 0};
    return look;
#endif
}

Look lookAt(QFile& open) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::fstat(open.handle(), &st) == 0)
        return lookAt(st);
    Look look;
    look.kind = Look::Failed;
    return look;
#else
    return lookAt(open.fileName());
#endif
}

QByteArray digestOf(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// Why a write failed, for the user: what is in the way, else what the system said.
UnsavedCause writeFailureCause(const QString& path, const QString& error) {
    if (QFileInfo(path).isDir())
        return UnsavedCause::FolderInTheWay;
    if (error.contains(QString::fromLocal8Bit(std::strerror(EROFS))) || onReadOnlyFileSystem(path))
        return UnsavedCause::ReadOnlyDisk;
    if (lastingWriteFailure(path)) {
        const QFileInfo file(path);
        return file.exists() && !file.isWritable() ? UnsavedCause::ReadOnlyFile
                                                   : UnsavedCause::NotWritable;
    }
#ifdef EDQUOT
    const int fullCodes[] = {ENOSPC, EDQUOT, EFBIG};
#else
    const int fullCodes[] = {ENOSPC, EFBIG};
#endif
    // The writer answers text: the system's words for "no room" (a quota, a file-size limit).
    for (int full : fullCodes) {
        if (error.contains(QString::fromLocal8Bit(std::strerror(full))))
            return UnsavedCause::DiskFull;
    }
    return UnsavedCause::DiskError;
}

// At start a damaged file is looked at again under the lock; another copy's write ends well
// within this, and the first frame can spare it.
constexpr std::chrono::milliseconds kStartLockWait{50};

// Whether the copy that wrote a lock file still runs (a copy on another machine sharing the
// folder is taken to run: there is no asking it).
bool ownerRuns(QLockFile& lock) {
    qint64 pid = 0;
    QString host;
    QString app;
    if (!lock.getLockInfo(&pid, &host, &app))
        return false;
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return true;
#ifdef Q_OS_UNIX
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
#else
    return true;
#endif
}

// Why a lock file that no running copy holds could not be made or taken over.
QString lockProblem(const QString& lockPath) {
    const QFileInfo lock(lockPath);
    if (lock.isDir())
        return QStringLiteral("a folder stands in its place");
    if (lock.exists() || lock.isSymLink()) {
        QLockFile probe(lockPath);
        qint64 pid = 0;
        QString host;
        QString app;
        if (!probe.getLockInfo(&pid, &host, &app))
            return QStringLiteral("it cannot be read, so its owner is unknown");
        return QStringLiteral("the copy that made it has ended, and it cannot be removed");
    }
    if (onReadOnlyFileSystem(lockPath))
        return QString::fromLocal8Bit(std::strerror(EROFS));
#ifdef Q_OS_UNIX
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(lock.absolutePath()).constData(), &fs) == 0 && fs.f_bavail == 0)
        return QString::fromLocal8Bit(std::strerror(ENOSPC));
#endif
    if (!QFileInfo(lock.absolutePath()).isWritable())
        return QStringLiteral("its folder cannot be written");
    return QStringLiteral("it cannot be made");
}

// A stored value as the text a merge rule reads: a text as it is, anything else as its JSON.
QString textForm(const nlohmann::ordered_json& value) {
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string&>());
    return QString::fromStdString(
        value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// Damage, in the words of the log.
QString damageText(const QByteArray& bytes, const nlohmann::ordered_json& parsed) {
    if (bytes.trimmed().isEmpty())
        return QStringLiteral("it is empty");
    if (parsed.is_discarded())
        return QStringLiteral("it is not whole, readable saved data");
    return QStringLiteral("it holds something other than saved settings");
}

}  // namespace

JsonFilePreferencesStore::JsonFilePreferencesStore() : m_filePath(defaultFilePath()) {}

JsonFilePreferencesStore::JsonFilePreferencesStore(QString filePath, Writer writer)
    : m_filePath(std::move(filePath)), m_writer(std::move(writer)) {}

JsonFilePreferencesStore::~JsonFilePreferencesStore() {
    cancelRetry();
}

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

JsonFilePreferencesStore::DiskRead JsonFilePreferencesStore::readDisk() const {
    DiskRead read;
    const Look look = lookAt(m_filePath);
    if (look.kind == Look::Absent) {
        read.document = nlohmann::ordered_json::object();
        read.stamp = look.stamp;
        return read;
    }
    if (look.kind == Look::Folder) {
        read.kind = DiskRead::FolderInTheWay;
        return read;
    }
    if (look.kind == Look::Failed) {
        read.kind = DiskRead::Unreadable;
        read.problem = look.problem;
        return read;
    }
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        read.kind = DiskRead::Unreadable;
        read.problem = file.errorString();
        return read;
    }
    // The state of what is read, not of whatever took the name since.
    const Look opened = lookAt(file);
    QByteArray bytes;
    try {
        bytes = file.readAll();
    } catch (const std::bad_alloc&) {
        read.kind = DiskRead::Unreadable;
        read.problem = QString::fromLocal8Bit(std::strerror(ENOMEM));
        return read;
    }
    if (file.error() != QFileDevice::NoError) {
        read.kind = DiskRead::Unreadable;
        read.problem = file.errorString();
        return read;
    }
    read.stamp = opened.kind == Look::File ? opened.stamp : look.stamp;
    read.digest = digestOf(bytes);
    read.document = parseBoundedOrderedJson(std::string_view(bytes.constData(), bytes.size()));
    if (read.document.is_discarded() || !read.document.is_object()) {
        read.kind = DiskRead::Damaged;
        read.problem = damageText(bytes, read.document);
        read.document = nlohmann::ordered_json::object();
    }
    read.bytes = std::move(bytes);
    return read;
}

QString JsonFilePreferencesStore::writePath() const {
    const QFileInfo file(m_filePath);
    if (!file.isSymLink())
        return m_filePath;
    // QSaveFile would put a plain file in the link's place; the link is the user's choice.
    const QString target = file.canonicalFilePath();
    return target.isEmpty() ? file.symLinkTarget() : target;
}

bool JsonFilePreferencesStore::takeLock(QLockFile& lock, std::chrono::milliseconds wait) {
    if (lock.tryLock(wait))
        return true;
    if (lock.error() == QLockFile::LockFailedError && ownerRuns(lock)) {
        // A lock older than this would have been taken over if it could: its owner is not
        // writing any more, whatever runs under its number now.
        const QDateTime made = QFileInfo(m_filePath + QStringLiteral(".lock")).lastModified();
        if (!made.isValid() || made.msecsTo(QDateTime::currentDateTime()) <
                                   std::chrono::milliseconds(lock.staleLockTime()).count())
            return false;
    }
    const QString lockPath = m_filePath + QStringLiteral(".lock");
    const QString warning =
        failureText(lockPath, "Cannot take the lock file, so the file is written without it",
                    lockProblem(lockPath));
    if (!m_toldWarnings.contains(warning)) {
        m_toldWarnings.append(warning);
        m_warning = warning;
        announceDataNotice();
    }
    return true;
}

bool JsonFilePreferencesStore::setAside(const DiskRead& read) {
    // Damaged (a crash of an older writer could leave an empty file): kept for whoever wants to
    // look at it, so the history and the theme can be saved again.
    const bool link = QFileInfo(m_filePath).isSymLink();
    // Behind a link the bytes stay until the next write replaces them: copied once.
    if (link && m_copies.count(read.digest))
        return true;
    const QString aside = asidePath(m_filePath);
    const bool kept = link ? replaceFileAtomically(aside, read.bytes).isEmpty()
                           : QFile::rename(m_filePath, aside);
    if (kept && link)
        m_copies.emplace(read.digest, aside);
    if (!kept) {
        m_lastFailure =
            failureText(m_filePath, "The file is damaged and cannot be set aside", read.problem);
        return false;
    }
    m_lastFailure = failureText(m_filePath, "The file is damaged", read.problem);
    m_setAside = aside;
    m_undecodableKey.reset();
    announceDataNotice();
    return true;
}

std::optional<UnsavedCause> JsonFilePreferencesStore::writeDocument(
    nlohmann::ordered_json next, const QStringList& changed, std::chrono::milliseconds lockWait) {
    // Look, join and write as one step against other copies.
    const QString folder = QFileInfo(m_filePath).absolutePath();
    QDir().mkpath(folder);
    QLockFile lock(m_filePath + QStringLiteral(".lock"));
    if (!takeLock(lock, lockWait)) {
        m_document = std::move(next);
        m_lastFailure =
            failureText(m_filePath, "Another running copy of the app holds the lock on the file");
        return UnsavedCause::Busy;
    }

    // Read whole, not only looked at: a rewrite in place within one tick of the file system's
    // clock leaves size and time as they were.
    {
        DiskRead read = readDisk();
        if (read.kind == DiskRead::Read) {
            // A file that is gone (its folder removed) has nothing to join: the session's
            // document is written whole, not only the keys it changed.
            if (read.stamp.exists && (!m_seen || read.digest != m_seenDigest)) {
                QStringList unread;
                next = merge(read.document, next, changed, &unread);
                // What the join leaves out unread is written over only once a copy is kept.
                if (!unread.isEmpty() && !keepCopyOfUndecodable(read, unread)) {
                    m_document = std::move(next);
                    m_seen.reset();
                    return UnsavedCause::DamagedKeptInPlace;
                }
            }
            m_seen = read.stamp;
            m_seenDigest = read.digest;
            m_unreadable = false;
        } else if (read.kind != DiskRead::Damaged || !setAside(read)) {
            // Never written over: what it holds may be all the user has.
            if (read.kind == DiskRead::FolderInTheWay)
                m_lastFailure = failureText(m_filePath, "A folder stands in the place of the file");
            else if (read.kind == DiskRead::Unreadable)
                m_lastFailure = failureText(m_filePath, "Cannot read the file", read.problem);
            m_document = std::move(next);
            return read.kind == DiskRead::FolderInTheWay ? UnsavedCause::FolderInTheWay
                   : read.kind == DiskRead::Damaged      ? UnsavedCause::DamagedKeptInPlace
                                                         : UnsavedCause::Unreadable;
        }
        // A damaged file set aside: the session's document is all there is.
    }

    std::string text;
    try {
        text = next.dump();
    } catch (const nlohmann::json::exception& e) {
        throw PreferencesError(std::string("Cannot encode the preferences: ") + e.what());
    }
    const QByteArray bytes = QByteArray::fromStdString(text);
    const QString target = writePath();
    const QString error = m_writer ? m_writer(target, bytes) : writeAtomically(target, bytes);
    m_document = std::move(next);
    if (!error.isEmpty()) {
        m_lastFailure = failureText(m_filePath, "Cannot write the file", error);
        return writeFailureCause(target, error);
    }
    const Look written = lookAt(m_filePath);
    m_seen = written.kind == Look::File ? std::optional<Stamp>(written.stamp) : std::nullopt;
    m_seenDigest = digestOf(bytes);
    m_unreadable = false;
    m_rewriteWanted = false;
    m_unsavedKeys.clear();
    m_toldKeys.clear();
    m_notice = {};
    cancelRetry();
    m_retryDelayMs = kFirstRetryMs;
    return std::nullopt;
}

const nlohmann::ordered_json& JsonFilePreferencesStore::load() {
    if (!m_document) {
        DiskRead read = readDisk();
        if (read.kind == DiskRead::Read) {
            m_document = std::move(read.document);
            m_seen = read.stamp;
            m_seenDigest = read.digest;
            return *m_document;
        }
        m_document = nlohmann::ordered_json::object();
        if (read.kind == DiskRead::Damaged) {
            // Set aside under the lock after a fresh read: another copy may have just put a good
            // file in its place. While a copy holds the lock, the next read looks again.
            QLockFile lock(m_filePath + QStringLiteral(".lock"));
            if (!takeLock(lock, kStartLockWait))
                return *m_document;
            read = readDisk();
            if (read.kind == DiskRead::Read) {
                m_document = std::move(read.document);
                m_seen = read.stamp;
                m_seenDigest = read.digest;
                return *m_document;
            }
            if (read.kind == DiskRead::Damaged && setAside(read)) {
                // Through a link the damaged bytes are still the target's: fresh preferences
                // take their place.
                if (QFileInfo(m_filePath).isSymLink()) {
                    lock.unlock();
                    if (writeDocument(nlohmann::ordered_json::object(), {},
                                      std::chrono::milliseconds(0))) {
                        m_rewriteWanted = true;
                        scheduleRetry();
                    }
                }
                return *m_document;
            }
            if (read.kind == DiskRead::Damaged) {
                m_unreadableCause = UnsavedCause::DamagedKeptInPlace;
                m_unreadable = true;
                return *m_document;
            }
        }
        if (read.kind == DiskRead::FolderInTheWay) {
            m_lastFailure = failureText(m_filePath, "A folder stands in the place of the file");
            m_unreadableCause = UnsavedCause::FolderInTheWay;
        } else {
            m_lastFailure = failureText(m_filePath, "Cannot read the file", read.problem);
            m_unreadableCause = UnsavedCause::Unreadable;
        }
        m_unreadable = true;
        return *m_document;
    }
    // Another copy, or someone outside, may have changed the file since: a read shows that too.
    // What cannot be read now is left to the next write.
    const Look look = lookAt(m_filePath);
    if (m_seen && look.kind != Look::Failed && look.kind != Look::Folder && look.stamp == *m_seen)
        return *m_document;
    DiskRead read = readDisk();
    if (read.kind == DiskRead::Read) {
        // A file that is gone leaves the session's document as it is, for the next write to
        // put back whole.
        QStringList differing;
        if (read.stamp.exists && (!m_seen || read.digest != m_seenDigest)) {
            QStringList unread;
            nlohmann::ordered_json joined =
                merge(read.document, *m_document, m_unsavedKeys, &unread);
            // Without a copy, what the join would leave out stays on disk for the next write
            // to try again.
            if (!unread.isEmpty() && !keepCopyOfUndecodable(read, unread))
                return *m_document;
            differing = differingKeys(joined, read.document);
            m_document = std::move(joined);
        }
        m_seen = read.stamp;
        m_seenDigest = read.digest;
        m_unreadable = false;
        // What the session now shows differs from the file (the session's entries joined with
        // the file's): written at once, as the damaged file's place is, so it is on disk
        // without another change; kept and tried again like any change when it cannot be.
        if (!differing.isEmpty())
            writeJoined(differing);
    } else if (read.kind == DiskRead::Damaged) {
        // Damaged since: set aside as at start, and the session's document takes its place.
        if (writeDocument(*m_document, m_unsavedKeys, std::chrono::milliseconds(0))) {
            m_rewriteWanted = true;
            scheduleRetry();
        }
    }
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

std::optional<QString> JsonFilePreferencesStore::keepCopyOfUndecodableValue(const QString& key) {
    QLockFile lock(m_filePath + QStringLiteral(".lock"));
    if (!takeLock(lock, kStartLockWait))
        return std::nullopt;
    const DiskRead read = readDisk();
    if (read.kind != DiskRead::Read)
        return std::nullopt;
    if (!read.stamp.exists)
        return QString();  // the value is only in this session's memory: nothing on disk to keep
    return keepCopyOfUndecodable(read, {key});
}

std::optional<QString> JsonFilePreferencesStore::keptCopyOf(const DiskRead& read,
                                                            const QStringList& keys) const {
    const QFileInfo file(m_filePath);
    const QDir folder = file.dir();
    const QString prefix = file.fileName() + QStringLiteral(".damaged-");
    // By name: the oldest first.
    for (const QString& name :
         folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name)) {
        if (!name.startsWith(prefix))
            continue;
        QFile copy(folder.filePath(name));
        if (!copy.open(QIODevice::ReadOnly))
            continue;
        QByteArray bytes;
        try {
            bytes = copy.readAll();
        } catch (const std::bad_alloc&) {
            continue;  // too big to look at now: not taken for this data
        }
        if (bytes == read.bytes)
            return copy.fileName();
        const nlohmann::ordered_json kept =
            parseBoundedOrderedJson(std::string_view(bytes.constData(), bytes.size()));
        if (kept.is_discarded() || !kept.is_object())
            continue;
        const bool same = std::all_of(keys.begin(), keys.end(), [&](const QString& key) {
            const std::string name = key.toStdString();
            const auto there = kept.find(name);
            const auto here = read.document.find(name);
            return there != kept.end() && here != read.document.end() && *there == *here;
        });
        if (same)
            return copy.fileName();
    }
    return std::nullopt;
}

std::optional<QString> JsonFilePreferencesStore::keepCopyOfUndecodable(const DiskRead& read,
                                                                       const QStringList& keys) {
    // The file as it was when its copy was last told of: nothing new to keep or to tell.
    if (m_lastMet && m_lastMet->stamp == read.stamp && m_lastMet->digest == read.digest)
        return m_lastMet->copy;
    const QString what = failureText(m_filePath, "A saved value cannot be read",
                                     QStringLiteral("\"") + keys.front() + QStringLiteral("\""));
    QString copy;
    if (const std::optional<QString> kept = keptCopyOf(read, keys)) {
        // The same data met again (a sync tool writing the file again, a later start on the same
        // file): its copy is there already, and the log says that it was met again.
        copy = *kept;
        m_warning = what + QStringLiteral("; the same data came back, and its copy is kept as ") +
                    QDir::toNativeSeparators(copy);
    } else {
        copy = asidePath(m_filePath);
        if (const QString error = replaceFileAtomically(copy, read.bytes); !error.isEmpty()) {
            m_lastFailure = failureText(m_filePath, "Cannot keep a copy of the file", error);
            return std::nullopt;
        }
        m_lastFailure = what;
        m_setAside = copy;
        m_undecodableKey = keys.front();
    }
    m_lastMet = Met{read.stamp, read.digest, copy};
    announceDataNotice();
    return copy;
}

QStringList JsonFilePreferencesStore::differingKeys(const nlohmann::ordered_json& a,
                                                    const nlohmann::ordered_json& b) {
    QStringList keys;
    for (const auto& [name, value] : a.items()) {
        const auto other = b.find(name);
        if (other == b.end() || *other != value)
            keys.append(QString::fromStdString(name));
    }
    for (const auto& [name, value] : b.items()) {
        if (!a.contains(name))
            keys.append(QString::fromStdString(name));
    }
    return keys;
}

void JsonFilePreferencesStore::writeJoined(const QStringList& keys) {
    QStringList changed = m_unsavedKeys;
    for (const QString& key : keys) {
        if (!changed.contains(key))
            changed.append(key);
    }
    try {
        if (const std::optional<UnsavedCause> cause =
                writeDocument(*m_document, changed, std::chrono::milliseconds(0))) {
            for (const QString& key : keys)
                keepUnsaved(key, *cause);
            scheduleRetry();
        }
    } catch (const PreferencesError&) {
        // Only a value JSON cannot hold throws, and what was read and joined holds none.
    }
}

void JsonFilePreferencesStore::keepUnsaved(const QString& key, UnsavedCause cause) {
    if (!m_unsavedKeys.contains(key))
        m_unsavedKeys.append(key);
    // What could not be read was told at start, with what it means for the session's changes.
    if (m_unreadable || m_toldKeys.contains(key))
        return;
    m_toldKeys.append(key);
    m_notice.keys.append(key);
    m_notice.cause = cause;
    announceUnsavedData();
}

void JsonFilePreferencesStore::setRetryScheduler(Scheduler* scheduler) {
    cancelRetry();
    m_retries = scheduler;
    if (somethingKept())
        scheduleRetry();
}

void JsonFilePreferencesStore::scheduleRetry() {
    if (!m_retries || m_retryTimer != 0)
        return;
    const qint64 delay = m_retryDelayMs;
    m_retryDelayMs = std::min(m_retryDelayMs * 2, kLongestRetryMs);
    m_retryTimer = m_retries->scheduleAfter(delay, [this] {
        m_retryTimer = 0;
        retry();
    });
}

void JsonFilePreferencesStore::cancelRetry() {
    if (m_retries && m_retryTimer != 0)
        m_retries->cancel(m_retryTimer);
    m_retryTimer = 0;
}

void JsonFilePreferencesStore::retry() {
    if (!m_document || !somethingKept())
        return;
    try {
        if (writeDocument(*m_document, m_unsavedKeys, std::chrono::milliseconds(0)))
            scheduleRetry();
    } catch (const PreferencesError&) {
        // Only a value JSON cannot hold throws, and its set refused it before it got here.
    }
}

QStringList JsonFilePreferencesStore::saveKeptChanges(std::chrono::milliseconds lockWait) {
    cancelRetry();
    m_retries = nullptr;
    if (m_document && somethingKept()) {
        try {
            writeDocument(*m_document, m_unsavedKeys, lockWait);
        } catch (const PreferencesError&) {
            // As in retry(): its set refused such a value already.
        }
    }
    return m_unsavedKeys;
}

nlohmann::ordered_json JsonFilePreferencesStore::merge(nlohmann::ordered_json disk,
                                                       const nlohmann::ordered_json& session,
                                                       const QStringList& changed,
                                                       QStringList* unread) const {
    const auto text = [](const nlohmann::ordered_json& doc,
                         const std::string& name) -> std::optional<QString> {
        const auto it = doc.find(name);
        if (it == doc.end() || !it->is_string())
            return std::nullopt;
        return QString::fromStdString(it->get_ref<const std::string&>());
    };
    const auto takeSession = [&](const std::string& name) {
        const auto value = session.find(name);
        if (value == session.end())
            disk.erase(name);
        else
            disk[name] = *value;
    };
    // The keys without a rule first, so a rule sees their joined values.
    for (const QString& key : changed) {
        if (!mergeRuleFor(key))
            takeSession(key.toStdString());
    }
    // Both sides of a key with a rule count, also where only the other side changed it. A value
    // that is not text (a list stored as JSON itself, or anything another program wrote) goes to
    // the rule as its JSON text, so the session's side is joined with whatever the file holds
    // instead of giving way to it.
    const MergedValue merged = [&](const QString& key) { return text(disk, key.toStdString()); };
    for (const QString& key : mergeRuleKeys()) {
        const MergeRule* rule = mergeRuleFor(key);
        const std::string name = key.toStdString();
        const auto onDisk = disk.find(name);
        const std::optional<QString> diskText =
            onDisk == disk.end() ? std::nullopt : std::optional(textForm(*onDisk));
        const std::optional<nlohmann::ordered_json> before =
            onDisk != disk.end() && !ruleUnderstands(key, *diskText, onDisk->is_string())
                ? std::optional(*onDisk)
                : std::nullopt;
        const auto inSession = session.find(name);
        const std::optional<QString> sessionText =
            inSession == session.end() ? std::nullopt : std::optional(textForm(*inSession));
        if (const std::optional<QString> kept = (*rule)(diskText, sessionText, merged)) {
            // The file's value as it stands keeps its kind.
            if (kept != diskText)
                disk[name] = kept->toStdString();
        } else
            disk.erase(name);
        if (before && unread) {
            const auto after = disk.find(name);
            if (after == disk.end() || *after != *before)
                unread->append(key);
        }
    }
    return disk;
}

void JsonFilePreferencesStore::commit(const QString& key, nlohmann::ordered_json next) {
    QStringList changed = m_unsavedKeys;
    if (!changed.contains(key))
        changed.append(key);
    if (const std::optional<UnsavedCause> cause =
            writeDocument(std::move(next), changed, std::chrono::milliseconds(0))) {
        keepUnsaved(key, *cause);
        scheduleRetry();
    }
}

}  // namespace vaylo
