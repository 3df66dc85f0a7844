// SPDX-License-Identifier: MIT
#pragma once
// The entries of an icon made from a picture: for each side the picture
// reduced to a square of that side by box averaging, then keyed again by
// the rule, giving the mask and the cut-out image that the icon stores as
// its AND mask and XOR image.

#include "maskbuild/keyrule.h"
#include "toolkit/picture.h"
#include "toolkit/saveicon.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <vector>

namespace ModBitmap {

// The sides an icon can be exported with, smallest first.
inline constexpr int kIconSides[] = {16, 24, 32, 48, 64, 256};

// The picture in a square of `side`: scaled to fit, its shape kept,
// centred, by exact box averaging (each output pixel the area-weighted
// mean of the source pixels it covers, rounded to the nearest), with the
// rest of the square `pad`. Raises std::bad_alloc.
tk::StdPicture ReducedToSquare(const tk::StdPicture& picture, int side, tk::Color pad);

// The same of an RGB32 picture whose rows are still being written from
// the top: before reading rows, it calls waitForRows(n), which returns once
// rows 0 .. n - 1 are final (or raises, and the reduction ends with it).
using RowsWait = std::function<void(int rows)>;
tk::StdPicture ReducedToSquare(const QImage& source, int side, tk::Color pad, const RowsWait& waitForRows);

// One entry per side, in the order given, from the two rasters of the
// technique (RGB32, one size; the mask white where transparent): the
// picture they stand for, with the key where they are transparent, reduced
// and padded with the key so that the square's rest is transparent, then
// keyed by `rule`. This is the window's icon of its panels, and of a
// picture just read keyed by the same rule. The reductions run on threads
// of their own. Raises std::bad_alloc; empty rasters give no entries.
std::vector<tk::IconRasters> MakeIconRasters(const QImage& image, const QImage& mask, const KeyRule& rule,
                                             const std::vector<int>& sides);
// The same, telling how far the reductions have read: `told(done, total)`
// in source rows over all sides, from the reductions' threads at once (so
// it must be safe to call from several). What it raises ends every
// reduction at its next row and comes out of here.
using IconRowsTold = std::function<void(std::int64_t done, std::int64_t total)>;
std::vector<tk::IconRasters> MakeIconRasters(const QImage& image, const QImage& mask, const KeyRule& rule,
                                             const std::vector<int>& sides, const IconRowsTold& told);
// The entries of pictures already reduced (and padded with the key),
// keyed by `rule`: the last step of MakeIconRasters.
std::vector<tk::IconRasters> MakeIconEntries(const std::vector<tk::StdPicture>& reduced, const KeyRule& rule);
// The same from a picture as read: MakeIconRasters of its keyed rasters.
std::vector<tk::IconRasters> MakeIconRasters(const tk::StdPicture& picture, const KeyRule& rule,
                                             const std::vector<int>& sides);

} // namespace ModBitmap
