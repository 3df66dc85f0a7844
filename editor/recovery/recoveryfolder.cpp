// SPDX-License-Identifier: MIT
#include "editor/recovery/recoveryfolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <unistd.h>

namespace {

// Tells left copies from those in use by trying to lock the file beside each one. LeftBehind
// returns the copies whose lock it won, still locked, and clears stray .part and .lock files on
// the way. Remove, SetAside and Adopt then settle one such copy and delete its lock file last. A
// RecoveryFolder object holds the name and lock for one window's own copy, and without that lock
// Adopt and RemoveCopy do nothing.
const QString kCopySuffix = QStringLiteral(".vrec");
const QString kLockSuffix = QStringLiteral(".lock");

// Cuts by length alone, so `copy` must end in .vrec: 12-1.vrec gives 12-1.lock.
QString LockOf(const QString& copy)
{
    return copy.left(copy.size() - kCopySuffix.size()) + kLockSuffix;
}

bool MakeFolder(const QString& path)
{
    // Only the user may read what was being drawn.
    QDir dir;
    // Also true for a folder that already exists, so the permissions are set again each time.
    if (!dir.mkpath(path))
        return false;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

} // namespace

QString RecoveryFolder::Path()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // Relative paths are to be ignored.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::home().filePath(QStringLiteral(".local/state"));
    return QDir(base).filePath(QStringLiteral("velumbra/recovery"));
}

std::vector<RecoveryFolder::LeftCopy> RecoveryFolder::LeftBehind()
{
    std::vector<LeftCopy> found;
    const QDir dir(Path());
    // QDir::Time puts the newest first; Reversed turns that into oldest first.
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*") + kCopySuffix}, QDir::Files | QDir::Hidden,
                                                  QDir::Time | QDir::Reversed);
    for (const QFileInfo& f : files) {
        const QString path = f.absoluteFilePath();
        // Take makes a missing lock file, so a copy without one counts as left behind. Separate
        // opens conflict under flock even within one process, so copies of this process's other
        // windows are passed over too.
        if (std::optional<CopyLock> lock = CopyLock::Take(LockOf(path)))
            found.push_back(LeftCopy{path, std::move(*lock)});
    }
    // Half-written copies of processes that died while writing: the copy
    // before (if any) is whole, the temporary file is of no use.
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*") + kCopySuffix + QStringLiteral(".part")},
                                                QDir::Files | QDir::Hidden)) {
        const QString part = f.absoluteFilePath();
        // Drops the five characters of ".part": 12-1.vrec.part belongs to 12-1.vrec.
        const QString copy = part.left(part.size() - 5);
        // The locks in `found` are already held here, and a second Take on one of them would fail,
        // so these copies are looked up by path first.
        const bool ours =
            std::any_of(found.begin(), found.end(), [&](const LeftCopy& c) { return c.path == copy; });
        if (ours) {
            QFile::remove(part);
        } else if (std::optional<CopyLock> held = CopyLock::Take(LockOf(copy))) {
            QFile::remove(part);
            if (!QFileInfo::exists(copy))
                held->Remove();
        }
    }
    // Locks of processes that ended with no copy kept.
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*") + kLockSuffix}, QDir::Files | QDir::Hidden)) {
        const QString lock = f.absoluteFilePath();
        const QString copy = lock.left(lock.size() - kLockSuffix.size()) + kCopySuffix;
        if (QFileInfo::exists(copy))
            continue;
        if (std::optional<CopyLock> held = CopyLock::Take(lock))
            held->Remove();
    }
    return found;
}

void RecoveryFolder::Remove(LeftCopy& copy)
{
    // The copy goes before its lock; the other way round, another process could lock the name and
    // offer the copy in between.
    QFile::remove(copy.path);
    copy.lock.Remove();
}

QString RecoveryFolder::SetAside(LeftCopy& copy)
{
    const QString aside = copy.path + QStringLiteral(".damaged-") +
                          QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmss"));
    if (!QFile::rename(copy.path, aside))
        QFile::remove(copy.path);
    copy.lock.Remove();
    return aside;
}

RecoveryFolder::RecoveryFolder()
{
    const QString folder = Path();
    if (!MakeFolder(folder))
        return;
    // Process ids come round again: a name a dead process left is not
    // taken over, whatever its lock says.
    static int windows = 0;
    const QDir dir(folder);
    for (int tries = 0; tries < 1000; ++tries) {
        // The counter is shared by the windows of this process: process 4711 tries 4711-1, then
        // 4711-2.
        const QString name = QStringLiteral("%1-%2").arg(::getpid()).arg(++windows);
        const QString copy = dir.filePath(name + kCopySuffix);
        if (QFileInfo::exists(copy) || QFileInfo::exists(LockOf(copy)))
            continue;
        lock_ = CopyLock::Take(LockOf(copy));
        if (lock_)
            copy_ = copy;
        // A failed lock ends the search too, and the window stays inactive.
        return;
    }
}

RecoveryFolder::~RecoveryFolder()
{
    if (lock_)
        lock_->Remove();
}

bool RecoveryFolder::Adopt(LeftCopy& copy)
{
    if (!Active())
        return false;
    // Checked before this window's own copy is deleted, so a vanished source does not cost it.
    if (!QFile::exists(copy.path))
        return false;
    // QFile::rename does not overwrite, so the target has to be gone first.
    QFile::remove(copy_);
    if (!QFile::rename(copy.path, copy_))
        return false;
    copy.lock.Remove();
    return true;
}

void RecoveryFolder::RemoveCopy() const
{
    if (Active())
        QFile::remove(copy_);
}
