// SPDX-License-Identifier: MIT
#pragma once
// Where recovery copies live, which of them belong to a running Velumbra,
// and the names of one window's own copy.
//
// Each window holds a lock file (NAME.lock) beside its copy (NAME.vrec)
// for as long as it runs. A copy whose lock nobody holds was left by a
// process that ended without cleaning up: a crash, a kill, a power cut.

#include "editor/recovery/copylock.h"

#include <QString>

#include <optional>
#include <vector>

class RecoveryFolder {
public:
    // $XDG_STATE_HOME/velumbra/recovery, else ~/.local/state/velumbra/recovery.
    static QString Path();

    // A copy left behind, its lock held while it is looked at, so that no
    // other Velumbra starting now offers it too.
    struct LeftCopy {
        QString path;
        CopyLock lock;
    };
    // The copies that no running Velumbra holds, oldest first.
    static std::vector<LeftCopy> LeftBehind();
    // Removes a copy left behind and its lock file.
    static void Remove(LeftCopy& copy);
    // Renames a damaged copy so that it is never offered again, and
    // returns its new name; it stays for whoever wants to look at it.
    static QString SetAside(LeftCopy& copy);

    // Names this window's copy and takes its lock; without a folder or a
    // lock, Active() is false and the window keeps no copy.
    RecoveryFolder();
    // Lets go of the lock and removes its file; the copy stays or goes as
    // the window left it.
    ~RecoveryFolder();
    RecoveryFolder(const RecoveryFolder&) = delete;
    RecoveryFolder& operator=(const RecoveryFolder&) = delete;
    bool Active() const { return lock_.has_value(); }
    const QString& CopyPath() const { return copy_; }
    // Takes over a copy left behind as this window's own.
    bool Adopt(LeftCopy& copy);
    // Removes this window's copy, if there is one.
    void RemoveCopy() const;

private:
    QString copy_;
    std::optional<CopyLock> lock_;
};
