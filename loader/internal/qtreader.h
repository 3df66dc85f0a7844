// SPDX-License-Identifier: MIT
#pragma once
// The formats Qt's readers decode exactly, read with their warnings caught.
// For JPEG, libjpeg-turbo reports corrupt or missing data only as warnings,
// and Qt logs them and returns a grey-filled picture, so any warning during
// that one read refuses the file; Qt's reader applies the EXIF orientation.
// A JPEG whose data is complete but lacks its end marker is decoded with the
// marker added.

#include "loader/internal/private.h"

#include "loader/internal/pictureformat.h"

#include <QIODevice>
#include <QImage>

namespace tk::load {

enum class EndMarker { Present, Missing };

// Decodes the file of `kind` (format name `format`) from its start, or
// refuses it.
QImage ReadWithQt(QIODevice& file, Kind kind, const QByteArray& format, EndMarker end);

} // namespace tk::load
