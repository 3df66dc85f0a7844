// SPDX-License-Identifier: MIT
#include "toolkit/safewrite.h"

#include "toolkit/filename.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

namespace tk {

namespace {

WriteFault& TheFault()
{
    static WriteFault f;
    return f;
}

// System messages start with a capital ("No space left on device"); the
// program's messages run them on after a colon.
QString Phrase(int err)
{
    QString s = QString::fromLocal8Bit(std::strerror(err));
    if (s.size() > 1 && s[0].isUpper() && s[1].isLower())
        s[0] = s[0].toLower();
    return s;
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void Reset(int fd)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    // Closes now and says whether the system took the last of the data.
    int Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

QByteArray FolderOf(const QByteArray& path)
{
    const int slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// Where a chain of symbolic links from `path` ends (the last name, which
// need not exist yet).
QByteArray LinkTarget(QByteArray path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(path.constData(), buf, sizeof buf);
        if (n <= 0)
            return path;
        QByteArray to(buf, int(n));
        path = to.startsWith('/') ? to : FolderOf(path) + '/' + to;
    }
    return path; // a loop: the write reports it
}

int WriteAll(int fd, const QByteArray& name, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        if (TheFault())
            if (const int e = TheFault()(FileNameFromNative(name), done))
                return e;
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        done += n;
    }
    return 0;
}

// A new file beside `target`, named so that no other program mistakes it
// for a picture; its name goes to `name`.
int CreateBeside(const QByteArray& target, mode_t mode, QByteArray& name, Fd& fd)
{
    const QByteArray folder = FolderOf(target);
    for (int tries = 0; tries < 100; ++tries) {
        name = folder + "/.velumbra-" + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        const int f = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (f >= 0) {
            fd.Reset(f);
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

void SyncFolder(const QByteArray& target)
{
    Fd dir(::open(FolderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

// Writes `bytes` to a new file beside `target` with the old file's mode and
// owner, synced and closed; `name` is that file.
int WriteBeside(const QByteArray& target, const std::optional<struct stat>& old, const QByteArray& bytes,
                QByteArray& name)
{
    Fd fd;
    if (const int e = CreateBeside(target, old ? (old->st_mode & 07777) : 0666, name, fd))
        return e;
    int e = 0;
    if (old) {
        // The mode exactly (the umask took bits away), the owner where the
        // system lets us: a user may keep the group, only root the owner.
        ::fchmod(fd.get(), old->st_mode & 07777);
        if (::fchown(fd.get(), old->st_uid, old->st_gid) != 0)
            ::fchown(fd.get(), uid_t(-1), old->st_gid);
    }
    e = WriteAll(fd.get(), name, bytes);
    if (e == 0 && ::fsync(fd.get()) != 0)
        e = errno;
    const int closed = fd.Close();
    if (e == 0)
        e = closed;
    if (e != 0)
        ::unlink(name.constData());
    return e;
}

int ReadAll(const QByteArray& path, QByteArray& out)
{
    Fd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno;
    out.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        out.append(buf, int(n));
    }
}

// Rewrites the open file `fd` to hold `bytes` exactly.
int Rewrite(int fd, const QByteArray& name, const QByteArray& bytes)
{
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return errno;
    if (const int e = WriteAll(fd, name, bytes))
        return e;
    if (::ftruncate(fd, off_t(bytes.size())) != 0)
        return errno;
    return ::fsync(fd) == 0 ? 0 : errno;
}

QString Replace(const QByteArray& target, const std::optional<struct stat>& old, const QByteArray& bytes)
{
    QByteArray temp;
    if (const int e = WriteBeside(target, old, bytes, temp))
        return Phrase(e);
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int e = errno;
        ::unlink(temp.constData());
        return Phrase(e);
    }
    SyncFolder(target);
    return {};
}

QString WriteThrough(const QByteArray& target, const struct stat& old, const QByteArray& bytes)
{
    // The disk takes the new contents whole before the file is touched.
    QByteArray proof;
    if (const int e = WriteBeside(target, old, bytes, proof))
        return Phrase(e);
    ::unlink(proof.constData()); // its room is what the rewrite needs
    QByteArray kept;
    if (const int e = ReadAll(target, kept))
        return Phrase(e);
    QByteArray backup;
    if (const int e = WriteBeside(target, old, kept, backup))
        return Phrase(e);
    Fd fd(::open(target.constData(), O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        const int e = errno;
        ::unlink(backup.constData());
        return Phrase(e);
    }
    if (const int e = Rewrite(fd.get(), target, bytes)) {
        if (Rewrite(fd.get(), target, kept) == 0) {
            ::unlink(backup.constData());
            return Phrase(e);
        }
        return QCoreApplication::translate("Toolkit", "%1; the old contents are kept in \u201C%2\u201D")
            .arg(Phrase(e), DisplayFileName(FileNameFromNative(backup)));
    }
    ::unlink(backup.constData());
    SyncFolder(target);
    return {};
}

} // namespace

void SetWriteFault(WriteFault fault)
{
    TheFault() = std::move(fault);
}

QString WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray target = LinkTarget(NativeFileName(path));
    struct stat st {};
    if (::stat(target.constData(), &st) != 0) {
        if (errno != ENOENT)
            return Phrase(errno);
        return Replace(target, std::nullopt, bytes);
    }
    if (S_ISDIR(st.st_mode))
        return Phrase(EISDIR);
    if (!S_ISREG(st.st_mode))
        return QCoreApplication::translate("Toolkit", "it is not a regular file");
    // A file the user may not write stays as it is, though the folder
    // would let a new file take its name.
    if (::access(target.constData(), W_OK) != 0)
        return Phrase(errno);
    if (st.st_nlink > 1)
        return WriteThrough(target, st, bytes);
    return Replace(target, st, bytes);
}

} // namespace tk
