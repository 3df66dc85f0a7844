// SPDX-License-Identifier: MIT
#include "toolkit/rowbands.h"

#include "toolkit/internal/parallel.h"

#include <algorithm>
#include <cstdint>

namespace tk {

namespace {

// About this many pixels a band: a few hundred kilobytes of each picture
// read, so that the bands share out evenly and stay in the cache.
constexpr std::int64_t kBandPixels = 1 << 16;

} // namespace

void ForEachRowBand(int rows, int width, const std::function<void(int top, int end)>& f)
{
    if (rows <= 0 || width <= 0)
        return;
    const int per = int(std::clamp<std::int64_t>(kBandPixels / width, 1, rows));
    const int bands = (rows + per - 1) / per;
    ForEachInParallel(
        std::size_t(bands), std::int64_t(rows) * width,
        [&](std::size_t b) {
            const int top = int(b) * per;
            f(top, std::min(rows, top + per));
        },
        Runs::Short);
}

} // namespace tk
