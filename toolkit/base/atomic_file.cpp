#include "toolkit/base/atomic_file.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace vaylo {
namespace {

// The data must be on the disk before the rename makes it the file: QSaveFile syncs too, but
// does not look at the outcome.
QString syncToDisk(QSaveFile& file) {
#ifdef Q_OS_UNIX
    const int fd = file.handle();
    if (fd < 0)
        return QStringLiteral("The file has no handle to sync");
    int result = 0;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    // EINVAL: a file system without sync (a pipe, some FUSE mounts); the flush has reached it.
    if (result != 0 && errno != EINVAL)
        return QString::fromLocal8Bit(std::strerror(errno));
#else
    Q_UNUSED(file);
#endif
    return {};
}

}  // namespace

QString replaceFileAtomically(const QString& path, const QByteArray& bytes,
                              std::optional<QFileDevice::Permissions> permissions) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // From here, returning without commit() removes the temporary file and keeps the old one.
    if (permissions && !file.setPermissions(*permissions))
        return file.errorString();
#ifdef Q_OS_UNIX
    // Straight to the descriptor, so a failure keeps the system's reason: QFile's buffered write
    // reports a full disk met by its flush as "Unknown error".
    const int fd = file.handle();
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
        done += n;
    }
#else
    // QSaveFile::commit() reports a write error only when it happened in write() itself; one that
    // the closing flush of its buffer meets (the common case of a small file on a full disk) went
    // unseen and the empty file replaced the old one. So the flush happens here, and is checked.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return file.errorString();
#endif
    if (const QString error = syncToDisk(file); !error.isEmpty())
        return error;
    if (!file.commit())
        return file.errorString();
    return {};
}

}  // namespace vaylo
