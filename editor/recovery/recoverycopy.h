// SPDX-License-Identifier: MIT
#pragma once
// What a recovery copy holds: the window as it was at one moment, and what
// tells the user which picture it is.

#include "editor/history/windowstate.h"

#include <QDateTime>
#include <QString>

struct RecoveryInfo {
    QString sourcePath; // the file the picture came from; empty for none
    QString title;      // the picture's name as the caption shows it
    QDateTime changed;  // the last change the copy holds
    qint64 pid = 0;     // the process that wrote it
};

struct RecoveryCopy {
    RecoveryInfo info;
    WindowState state;
};
