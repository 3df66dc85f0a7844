// SPDX-License-Identifier: MIT
#pragma once
// The picture formats the loader opens, named by their MIME types, and the
// names Qt's readers and the messages give them.

#include "loader/internal/private.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tk::load {

enum class Kind { Bmp, Gif, Ico, Jpeg, Png, Pnm, Xbm, Xpm, Tiff, WebP, Tga };

// The kind a MIME type names, or nothing for a format we do not open
// (cursor files are one kind with icons).
std::optional<Kind> KindOfMimeType(const QString& mimeName);

// The name of Qt's reader for `kind` ("ico" reads cursors too).
QByteArray QtFormat(Kind kind);

// "png" -> "PNG", for messages.
QString FormatName(const QByteArray& format);

// The name of a picture format we recognise by its first bytes but do not
// read ("SVG", "PDF", "HEIF", ...), or an empty string.
QString UnreadFormatName(const QByteArray& head);

} // namespace tk::load
