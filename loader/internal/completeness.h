// SPDX-License-Identifier: MIT
#pragma once
// Does a file hold all the data its picture needs? Qt returns partial,
// grey-filled or half-uninitialised pictures for some short or damaged
// files without reporting failure, so these are checked by their structure
// before decoding. Each walk reads at most about what a picture of the
// declared size can hold, so a huge or sparse file is refused quickly.

#include "loader/internal/bytesource.h"
#include "loader/internal/pictureformat.h"

#include <QIODevice>
#include <QString>

namespace tk::load {

enum class Ending {
    Complete,       // everything there, closing marker included or not needed
    LacksEndMarker, // complete data, without the closing marker a decoder wants
    EndsEarly,      // the file ends before its data does
    Corrupt,        // the data cannot be what the format says
};

struct Structure {
    Ending ending = Ending::Complete;
    QString why; // for EndsEarly and Corrupt, a phrase after "its <format> data"
};

// Each reads from the start of the file.
Structure JpegStructure(ByteSource& in);
Structure GifStructure(ByteSource& in);
// Uncompressed BMP: the pixel bytes fit in the file.
Structure BmpStructure(ByteSource& in);
Structure XbmStructure(QIODevice& dev);

// The check for `kind`; Complete for formats whose readers fail on short
// data by themselves, or that are decoded by our own strict readers.
Structure CheckStructure(Kind kind, QIODevice& dev);

} // namespace tk::load
