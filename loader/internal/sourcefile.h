// SPDX-License-Identifier: MIT
#pragma once
// The file being opened: opened once, by its name's exact bytes, checked to
// be a regular file, and read through that one descriptor, so that what the
// checks saw is what is decoded. Refusals carry the system's own reason.

#include "loader/internal/private.h"

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace tk::load {

class SourceFile {
public:
    // Opens `path` for reading; refuses a missing or unreadable file, a
    // folder, and anything that is not a regular file (a device or a pipe
    // could block or never end).
    explicit SourceFile(const QString& path);

    QFile& Device() { return file_; }
    qint64 Size() const { return qint64(opened_.st_size); }

    // Refuses when the file was written to since it was opened: what was
    // read may be half old and half new.
    void RefuseIfChanged() const;

private:
    QFile file_;
    struct stat opened_ {};
};

} // namespace tk::load
