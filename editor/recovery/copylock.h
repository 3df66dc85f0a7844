// SPDX-License-Identifier: MIT
#pragma once
// A lock file held with flock(2) for as long as this lives: the process
// that holds it is alive, since the system lets go of a dead process's
// locks. The file holds the holder's process id, for people who look.

#include <QString>

#include <optional>

class CopyLock {
public:
    // Takes the lock at `path`, making the file when there is none; none
    // when another process holds it or the file cannot be had.
    static std::optional<CopyLock> Take(const QString& path);

    CopyLock(CopyLock&& o) noexcept;
    CopyLock& operator=(CopyLock&& o) noexcept;
    CopyLock(const CopyLock&) = delete;
    CopyLock& operator=(const CopyLock&) = delete;
    // Lets go of the lock; the file stays.
    ~CopyLock();

    const QString& Path() const { return path_; }
    // Removes the file, then lets go of the lock.
    void Remove();

private:
    CopyLock(QString path, int fd) : path_(std::move(path)), fd_(fd) {}
    QString path_;
    int fd_ = -1;
};
