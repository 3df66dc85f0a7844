// SPDX-License-Identifier: MIT
#pragma once
// Every entry of an icon or cursor file, as the file holds it: the XOR
// image with its alpha and the AND mask. Opening an icon as a picture
// (LoadPicture) gives its largest entry over white.

#include "loader/loadpicture.h"

#include <QImage>
#include <QString>

#include <vector>

namespace tk {

struct IconEntry {
    QImage image;   // ARGB32, straight alpha
    QImage andMask; // RGB32, white where the AND bit is set (a PNG entry: where alpha is 0)
    bool png = false;
};

// The entries of the icon at `path` in the file's order. Raises
// PictureLoadError when the file is no icon, or an entry cannot be read.
std::vector<IconEntry> ReadIconEntries(const QString& path);

} // namespace tk
