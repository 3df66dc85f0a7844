// SPDX-License-Identifier: MIT
#include "editor/recovery/copylock.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Ownership of the lock is the open descriptor in fd_: it is taken with flock without waiting,
// moved from object to object, and closed to let go. An fd_ of -1 marks an object that was moved
// from or removed, whose destructor does nothing.
std::optional<CopyLock> CopyLock::Take(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return std::nullopt;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    // Written only after the lock is won, so a loser leaves the holder's id alone. The lock counts
    // even when this write fails.
    char pid[32];
    const int n = std::snprintf(pid, sizeof pid, "%ld\n", long(::getpid()));
    if (::ftruncate(fd, 0) == 0 && n > 0) [[maybe_unused]]
        const ssize_t written = ::pwrite(fd, pid, std::size_t(n), 0);
    return CopyLock(path, fd);
}

CopyLock::CopyLock(CopyLock&& o) noexcept : path_(std::move(o.path_)), fd_(std::exchange(o.fd_, -1))
{
}

CopyLock& CopyLock::operator=(CopyLock&& o) noexcept
{
    if (this != &o) {
        // The lock held so far is let go first; its file stays.
        if (fd_ >= 0)
            ::close(fd_);
        path_ = std::move(o.path_);
        fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
}

CopyLock::~CopyLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void CopyLock::Remove()
{
    if (fd_ < 0)
        return;
    // Unlinked while still held, so that no other process takes a lock on
    // a name about to go.
    ::unlink(QFile::encodeName(path_).constData());
    ::close(std::exchange(fd_, -1));
}
