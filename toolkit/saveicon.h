// SPDX-License-Identifier: MIT
#pragma once
// Icon files (.ico) from the two rasters of the mask technique. An icon
// entry is drawn exactly as the technique draws: the screen ANDed with the
// entry's AND mask, then XORed with its XOR image. Each entry therefore
// holds the mask panel as its 1-bit AND mask (a set bit where the mask is
// white) and the cut-out image as its XOR image, stored as 32-bit BGRA
// with alpha 0 where the mask is white and 255 elsewhere, so that readers
// that go by alpha and old ones that go by the AND mask see the same icon.
// Entries of side 256 are stored as PNG (with the same alpha), as the
// format allows for large entries; the others as bitmaps.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

namespace tk {

// One entry: both RGB32, the same size, each side 1..256.
struct IconRasters {
    QImage image; // the cut-out image: black where transparent
    QImage mask;  // white where transparent, black elsewhere
};

inline constexpr int kMaxIconSide = 256;

// The bytes of an icon file with `entries` in their order. Raises
// std::invalid_argument for an entry whose sides are out of range or whose
// rasters differ in size, std::bad_alloc when memory runs short.
QByteArray EncodeIcon(const std::vector<IconRasters>& entries);

// EncodeIcon written to `path`, whole or not at all. Raises
// PictureSaveError.
void SaveIcon(const std::vector<IconRasters>& entries, const QString& path);

} // namespace tk
