// SPDX-License-Identifier: MIT
#include "loader/internal/sourcefile.h"

#include "loader/internal/refusal.h"
#include "toolkit/filename.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>

namespace tk::load {

using Reason = PictureLoadError::Reason;

namespace {

// The system's words for an error, as a phrase: "permission denied".
QString SystemPhrase(int error)
{
    QString text = QString::fromLocal8Bit(std::strerror(error));
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

[[noreturn]] void RefuseOpen(int error)
{
    // No case needs a break, since Refuse throws. Running out of memory has a reason of its own
    // because it says nothing about the file.
    switch (error) {
    case ENOENT: Refuse(Reason::Unreadable, QCoreApplication::translate("Loader", "the file does not exist"));
    case ENOTDIR:
        Refuse(Reason::Unreadable, QCoreApplication::translate(
                                       "Loader", "the file does not exist (a part of its path is not a folder)"));
    case ENOMEM:
        Refuse(Reason::OutOfMemory,
               QCoreApplication::translate("Loader", "there is not enough memory to open it"));
    default:
        Refuse(Reason::Unreadable,
               QCoreApplication::translate("Loader", "the file cannot be read (%1)").arg(SystemPhrase(error)));
    }
}

// Nanoseconds count too, so that a second write within the same second can show.
bool SameTimes(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

SourceFile::SourceFile(const QString& path)
{
    const QByteArray native = NativeFileName(path);
    if (native.isEmpty())
        Refuse(Reason::Unreadable, QCoreApplication::translate("Loader", "the file does not exist"));
    // Non-blocking, so that opening a pipe with no writer returns at once;
    // it is refused below.
    int fd = -1;
    // A signal can interrupt the call before anything is opened; it is then simply made again.
    do
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        RefuseOpen(errno);
    // Asks about the descriptor and not the path, so the answer is about the very file that will
    // be read, even if the name now leads elsewhere.
    if (::fstat(fd, &opened_) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        RefuseOpen(error);
    }
    // Until file_ takes the descriptor over, nothing else closes it, so each refusal from here on
    // must do so before it throws.
    if (S_ISDIR(opened_.st_mode)) {
        ::close(fd);
        Refuse(Reason::Unreadable, QCoreApplication::translate("Loader", "it is a folder, not a file"));
    }
    if (!S_ISREG(opened_.st_mode)) {
        ::close(fd);
        Refuse(Reason::Unreadable, QCoreApplication::translate("Loader", "it is not a regular file"));
    }
    // Reads of a regular file never block; back to ordinary reads.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here file_ owns the descriptor and closes it when it is destroyed.
    if (!file_.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        Refuse(Reason::Unreadable,
               QCoreApplication::translate("Loader", "the file cannot be read (%1)").arg(file_.errorString()));
    }
}

void SourceFile::RefuseIfChanged() const
{
    struct stat now {};
    // The change time is compared as well, since a program can set the modification time back
    // after writing. It also moves when only permissions change, so that refuses the file too.
    if (::fstat(file_.handle(), &now) != 0 || now.st_size != opened_.st_size ||
        !SameTimes(now.st_mtim, opened_.st_mtim) || !SameTimes(now.st_ctim, opened_.st_ctim))
        Refuse(Reason::Unreadable,
               QCoreApplication::translate("Loader", "the file changed while it was being read"));
}

} // namespace tk::load
