// SPDX-License-Identifier: MIT
#pragma once
// Truevision TGA by our own reader: colour-mapped, true-colour and grey
// pictures, plain or run-length coded, with their origin in any corner.
// Qt's reader takes only uncompressed true colour, and only from files with
// the version 2 footer; it ignores a right-hand origin and leaves 16-bit
// channels unscaled. Alpha is honoured where the header's attribute bits say
// the pixels carry it, and composited over white as for every format; data
// that stops before the last pixel, runs past it or names a colour the map
// does not hold is refused.

#include "loader/internal/private.h"

#include "loader/internal/pictureheaders.h"
#include "loader/internal/rowsink.h"

#include <QByteArray>
#include <QIODevice>
#include <QImage>

#include <cstdint>
#include <optional>

namespace tk::load {

// The 18 bytes every TGA file starts with.
struct TgaHeader {
    int idLength = 0;
    int colourMapType = 0;
    int imageType = 0;
    int mapFirst = 0, mapLength = 0, mapEntryBits = 0;
    int width = 0, height = 0;
    int pixelBits = 0;
    int descriptor = 0;
};
inline constexpr int kTgaHeaderBytes = 18;

// The header at the start of `head`, or nothing when it is shorter.
std::optional<TgaHeader> ReadTgaHeader(const QByteArray& head);

// True when the header's colour-map type, image type and pixel depth fit
// one another as a TGA file's do.
bool LooksLikeTga(const QByteArray& head);

// The sides of a header that looks like a TGA's.
std::optional<Sides> TgaDeclaredSides(ByteSource& in);

// Decodes the file from its start. The caller has refused sizes past the
// limits from the header already.
QImage DecodeTga(QIODevice& file, const RowSink& sink);

} // namespace tk::load
