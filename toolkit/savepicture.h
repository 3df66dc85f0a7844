// SPDX-License-Identifier: MIT
#pragma once
// Writes pictures to files, whole or not at all.

#include "toolkit/errors.h"
#include "toolkit/pngencoder.h"

#include <QImage>
#include <QString>

namespace tk {

class PictureSaveError : public ToolkitError {
public:
    // `detail` says why, as a phrase ("no space left on device"); the
    // message puts the file's path in front of it.
    PictureSaveError(QString path, QString detail);

    const QString& path() const { return path_; }
    // A sentence for the user that names the file and says why.
    const QString& message() const { return message_; }

private:
    QString path_;
    QString message_;
};

// Encodes `image` as `format` (a QImageWriter format name: "png", "bmp",
// "ppm", "tiff", "webp", "pbm", "xbm") and writes it to `path` whole or not
// at all, as WriteWholeFile does (toolkit/safewrite.h): a write that fails
// for any reason (no permission, a full disk, a missing folder, a name too
// long) leaves no partial file and leaves an older file of that name as it
// was; links to the file keep leading to it. PNG is written by EncodePng
// (pngencoder.h), on every thread; WebP is written lossless.
// Raises PictureSaveError. A PNG's encode tells `progress` how far it is
// (pngencoder.h); stopped, it raises PngStopped and writes nothing.
void SavePicture(const QImage& image, const QString& path, const char* format, const PngProgress& progress = {});

// Writes `bytes`, already encoded, to `path` the same way: whole or not at
// all. Raises PictureSaveError.
void SaveFileBytes(const QByteArray& bytes, const QString& path);

} // namespace tk
