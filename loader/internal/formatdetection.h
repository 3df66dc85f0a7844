// SPDX-License-Identifier: MIT
#pragma once
// Which format a file is: by its contents first, through the desktop's MIME
// database, then by its name for the one format that has no signature
// (TGA). A file whose name says one format and whose contents another is
// read by its contents. Nothing here runs a reader: detection only looks at
// the start of the file, and Qt's own detection runs every reader's check
// (its ICO reader takes a TGA for an icon, its XBM reader reads on to the
// end of a huge file).

#include "loader/internal/private.h"

#include "loader/internal/pictureformat.h"

#include <QByteArray>
#include <QString>

namespace tk::load {

// The kind to decode the file at `path`, whose first bytes are `head`, or
// the refusal that says what the file is.
Kind DetectKind(const QString& path, const QByteArray& head);

// True for the start of an icon or cursor file with at least one picture
// in its directory.
bool LooksLikeIcon(const QByteArray& head);

} // namespace tk::load
