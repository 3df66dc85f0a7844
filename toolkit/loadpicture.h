#pragma once
// Reads picture files into pictures the panels can hold.

#include "toolkit/errors.h"
#include "toolkit/picture.h"

#include <QString>

namespace tk {

class PictureLoadError : public ToolkitError {
public:
    enum class Reason { NotAPicture, Unsupported, TooLarge, Unreadable, Damaged };

    // `detail` says why, as a phrase ("the file is empty"); the message
    // puts the file's name in front of it.
    PictureLoadError(Reason reason, QString path, QString detail);

    Reason reason() const { return reason_; }
    const QString& path() const { return path_; }
    // A sentence for the user that names the file and says why.
    const QString& message() const { return message_; }

private:
    Reason reason_;
    QString path_;
    QString message_;
};

// The empty picture.
inline StdPicture LoadPicture() { return StdPicture(); }

// Reads the picture at `path`, detecting the format from the contents.
// Allowed: BMP, CUR, GIF, ICO, JPEG, PNG, PBM, PGM, PPM, XBM, XPM, TIFF, WebP.
// An animation gives its first frame, an orientation tag is applied, and
// alpha is composited over white. Sides above kMaxSide or more than
// kMaxPixels pixels are refused from the header, before decoding.
// Raises PictureLoadError.
StdPicture LoadPicture(const QString& path);

} // namespace tk
