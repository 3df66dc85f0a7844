// SPDX-License-Identifier: MIT
#pragma once
// Icons and cursors, read by our own decoder: the directory, every entry's
// own header, and the entry's pixels with its AND mask. An entry is either
// a PNG or a bitmap without its file header (BITMAPINFOHEADER or the old
// core header, whose height counts the XOR rows and the AND rows), whose
// XOR rows (1, 4, 8, 16, 24 or 32 bits a pixel, uncompressed, padded to
// 32 bits) are followed by the 1-bit AND rows (padded to 32 bits too).

#include "loader/internal/private.h"

#include "loader/internal/pictureheaders.h"

#include <QIODevice>
#include <QImage>

#include <optional>
#include <vector>

namespace tk::load {

struct IconPlace {
    qint64 offset = 0, bytes = 0;
    Sides sides;  // from the entry's own header, not the directory's bytes
    int bits = 0; // bits a pixel of the entry's own header; 32 for a PNG
    bool png = false;
};

// The entries of the directory at the start of `dev` whose own header can
// be read, in the directory's order; empty when the file is no icon or
// cursor.
std::vector<IconPlace> IconPlaces(QIODevice& dev);

// The entry an icon opens as: the largest, the deepest among equals, the
// first among those; nullopt when there is none.
std::optional<IconPlace> LargestIcon(const std::vector<IconPlace>& places);

struct IconPixels {
    QImage image;   // ARGB32, straight alpha: the XOR image
    QImage andMask; // RGB32, white where the AND bit is set; for a PNG, where alpha is 0
};

// Decodes one entry. A bitmap entry's alpha is its own where any pixel has
// some (32 bits a pixel); otherwise 0 where the AND bit is set and 255
// elsewhere. Refuses sides past the limits, short or damaged data, and
// compressed bitmaps.
IconPixels DecodeIconEntry(QIODevice& dev, const IconPlace& place);

} // namespace tk::load
