// SPDX-License-Identifier: MIT
#pragma once
// Reads picture files into pictures the panels can hold.

#include "toolkit/errors.h"
#include "toolkit/picture.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace tk {

class PictureLoadError : public ToolkitError {
public:
    enum class Reason { NotAPicture, Unsupported, TooLarge, Unreadable, Damaged, OutOfMemory };

    // `detail` says why, as a phrase ("the file is empty"); the message
    // puts the file's name in front of it.
    PictureLoadError(Reason reason, QString path, QString detail);

    Reason reason() const { return reason_; }
    const QString& path() const { return path_; }
    // A sentence for the user that names the file and says why.
    const QString& message() const { return message_; }
    // Why, as the phrase the message ends with.
    const QString& detail() const { return detail_; }

private:
    Reason reason_;
    QString path_;
    QString message_;
    QString detail_;
};

// The empty picture.
inline StdPicture LoadPicture()
{
    return StdPicture();
}

// Reads the picture at `path`, detecting the format from the contents, and
// only where they say nothing from the name (TGA has no signature): a file
// named as one format that holds another is read as what it holds.
// Allowed: BMP, CUR, GIF, ICO, JPEG, PNG, PBM, PGM, PPM, XBM, XPM, TIFF,
// WebP, TGA.
// An animation gives its first frame, an orientation tag is applied, and
// alpha is composited over white. Sides above kMaxSide or more than
// kMaxPixels pixels are refused from the header, before decoding. Every
// pixel shown was set by the file's data; a file short of data is refused,
// one that lacks only a closing marker after complete data opens. `path`
// may carry a name that is not valid UTF-8 (see toolkit/filename.h).
// Raises PictureLoadError.
StdPicture LoadPicture(const QString& path);

// Called with each row of the picture once it is final: `y`, and `width`
// opaque RGB32 pixels. Rows come top to bottom, each once, before
// LoadPicture returns, on the thread that called it; `row` stays valid only
// for the call. PNG and PNM pictures hand each row on as soon as it is
// decoded, so that work on the rows can overlap decoding (a PNG that is not
// interlaced decodes on a thread of its own meanwhile); other formats hand
// them on after decoding. A refusal can come after some rows. An exception
// thrown by the observer stops the decoding and comes out of LoadPicture
// (std::bad_alloc as the out-of-memory refusal).
using PictureRowObserver = std::function<void(int y, const std::uint32_t* row, int width)>;
StdPicture LoadPicture(const QString& path, const PictureRowObserver& onRow);
// The same, and told the picture's sides once, before its first row.
using PictureSizeObserver = std::function<void(int width, int height)>;
StdPicture LoadPicture(const QString& path, const PictureSizeObserver& onSize, const PictureRowObserver& onRow);

// A picture held in memory (the clipboard's), read by the same rules as a
// file: the same formats, limits and completeness checks. `name` stands
// for the file in the message and tells TGA by its extension.
StdPicture LoadPictureBytes(const QByteArray& bytes, const QString& name);

// The same, with the picture's alpha kept instead of composited over white:
// ARGB32, not premultiplied (a picture without alpha has alpha 255), its
// colours as the picture has them (16-bit samples narrowed as Qt narrows
// them). Its sides and rows are handed to the observers as LoadPicture
// hands them on, in ARGB32.
QImage LoadPictureBytesKeepingAlpha(const QByteArray& bytes, const QString& name,
                                    const PictureSizeObserver& onSize = {}, const PictureRowObserver& onRow = {});

} // namespace tk
