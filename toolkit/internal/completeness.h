#pragma once
// Does a file reach the end its format declares? Qt returns partial or
// grey-filled pictures for some truncated files without reporting failure,
// so these are checked by their structure before decoding.

#include "toolkit/internal/bytesource.h"
#include "toolkit/internal/pictureformat.h"

#include <QIODevice>

namespace tk::load {

// Each reads from the start of the file.
bool PngReachesIend(ByteSource& in);
// Follows the marker segments and the entropy-coded data after each SOS.
bool JpegReachesEoi(ByteSource& in);
// Follows the blocks of every frame to the trailer.
bool GifReachesTrailer(ByteSource& in);
bool BmpHoldsItsPixels(ByteSource& in);
// Text ends with the closing brace of the bits array.
bool XbmIsClosed(QIODevice& dev);

// The check for `kind`; true for formats whose readers fail on truncation
// by themselves.
bool ReachesItsEnd(Kind kind, QIODevice& dev);

} // namespace tk::load
