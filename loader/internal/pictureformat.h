// SPDX-License-Identifier: MIT
#pragma once
// The picture formats the loader opens, named by what Qt detects from a
// file's contents.

#include "loader/internal/private.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tk::load {

enum class Kind { Bmp, Gif, Ico, Jpeg, Png, Pnm, Xbm, Xpm, Tiff, WebP };

// The kind for a format name QImageReader detected, or nothing for a format
// we do not open (cursor files are detected as "ico").
std::optional<Kind> AllowedKind(const QByteArray& format);

// "png" -> "PNG", for messages.
QString FormatName(const QByteArray& format);

// The name of a picture format we recognise by its first bytes but do not
// read ("SVG", "PDF", "HEIF", ...), or an empty string.
QString UnreadFormatName(const QByteArray& head);

} // namespace tk::load
