// A folder whose real writes can be made to fail as on a full disk, for tests of what a writer
// leaves behind. Where the process may mount, it is a small tmpfs of its own, filled up by a
// filler file; elsewhere it is a plain folder, and a file-size limit (RLIMIT_FSIZE) refuses the
// writes instead, which runOnTightDisk keeps inside a child process. Either way the system call
// fails (ENOSPC, EFBIG): no writer double.
//
// VAYLO_TEST_TIGHT_DISK=limit takes the file-size limit even where a mount would work.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "tests/support/child_checks.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace vaylo::test {

class TightDisk {
public:
    explicit TightDisk(qint64 bytes = qint64(1) << 20) {
        if (qgetenv("VAYLO_TEST_TIGHT_DISK") == "limit")
            return;
        const QByteArray where = QFile::encodeName(m_dir.path());
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        m_mounted = ::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                            options.constData()) == 0;
    }
    ~TightDisk() {
        free();
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    TightDisk(const TightDisk&) = delete;
    TightDisk& operator=(const TightDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // From here on no file in the folder can grow, or only by about `room` bytes (a write that
    // half fits).
    void fill(qint64 room = 0) {
        if (!m_mounted) {
            ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the child
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = rlim_t(room);
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0) << std::strerror(errno);
            m_filled = true;
            return;
        }
        const QByteArray filler = QFile::encodeName(path(QStringLiteral(".filler")));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        const QByteArray block(64 * 1024, 'x');
        for (qsizetype step = block.size(); step > 0; step /= 2) {
            while (::write(fd, block.constData(), static_cast<size_t>(step)) == step) {
            }
        }
        const int error = errno;
        const off_t filled = ::lseek(fd, 0, SEEK_END);
        const bool roomMade = room == 0 || ::ftruncate(fd, filled - off_t(room)) == 0;
        ::close(fd);
        ASSERT_EQ(error, ENOSPC) << std::strerror(error);
        ASSERT_TRUE(roomMade) << std::strerror(errno);
        m_filled = true;
    }

    // Room again.
    void free() {
        if (!m_filled)
            return;
        m_filled = false;
        if (m_mounted) {
            ::unlink(QFile::encodeName(path(QStringLiteral(".filler"))).constData());
            return;
        }
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    bool m_filled = false;
};

// Runs `body(disk)` on a fresh TightDisk: in this process on a tmpfs, in a child process under
// the file-size limit otherwise (the child's failures fail the test through its exit code).
template <class Body>
void runOnTightDisk(Body body, qint64 bytes = qint64(1) << 20) {
    TightDisk disk(bytes);
    if (disk.mounted()) {
        body(disk);
        return;
    }
    runChecksInChild(
        [&] {
            body(disk);
            disk.free();  // the parent reads stderr from a file
        },
        "the checks under a file-size limit");
}

}  // namespace vaylo::test
