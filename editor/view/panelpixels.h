// SPDX-License-Identifier: MIT
#pragma once
// Reading a few pixels of a panel without copying the panel: the reads go
// through a snapshot that shares the panel's tiles.

#include "toolkit/color.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <optional>

namespace tk {
class Panel;
}

// The colour at p, or nothing when p lies outside the panel.
std::optional<tk::Color> PixelAt(const tk::Panel& panel, QPoint p);

// Block r of the panel as RGB32 words into `out` (resized to r's size when
// it differs); pixels outside the panel become `outside` (a stored word).
void ReadBlock(const tk::Panel& panel, const QRect& r, std::uint32_t outside, QImage& out);
