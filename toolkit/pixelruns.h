// SPDX-License-Identifier: MIT
#pragma once
// Reading a picture's pixels where the toolkit keeps them, without copying
// the picture: the stored words of a block, run by run.

#include "toolkit/picture.h"

#include <QRect>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tk {

// n stored words (0xFFRRGGBB; FromStored gives the colour) from (x, y) on,
// along the row.
struct PixelRun {
    int x, y, n;
    const std::uint32_t* words;
};

enum class Spread { CallingThread, OverThreads };

// How many parts ForEachRun splits block r of the picture into.
std::size_t RunParts(const StdPicture& picture, const QRect& r);

// Calls f(part, run) for the runs that cover block r clipped to the
// picture, every pixel once; within a part the runs come in reading order,
// and the parts in reading order of their top-left corners. With
// Spread::OverThreads a large block's parts are spread over the toolkit's
// threads: f is then called concurrently, never twice at once for the same
// part, so per-part sums need no locking.
void ForEachRun(const StdPicture& picture, const QRect& r, Spread spread,
                const std::function<void(std::size_t part, const PixelRun& run)>& f);

} // namespace tk
