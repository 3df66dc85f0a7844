// SPDX-License-Identifier: MIT
#include "editor/view/nearwhite.h"

#include "editor/view/probe.h"
#include "toolkit/panel.h"
#include "toolkit/pixelruns.h"

#include <algorithm>
#include <vector>

using namespace tk;

namespace {

bool NearWhiteWord(std::uint32_t px)
{
    return NearWhite(FromStored(px));
}

} // namespace

std::optional<QPoint> FindNearWhite(const Panel& panel, QPoint from, SearchDirection direction)
{
    const StdPicture snapshot = panel.Image();
    if (snapshot.IsEmpty())
        return std::nullopt;
    const int w = snapshot.Width(), h = snapshot.Height();
    const std::int64_t n = std::int64_t(w) * h;
    // Positions in reading order; a start outside the panel is clamped in.
    const std::int64_t start = std::clamp<std::int64_t>(
        std::int64_t(std::clamp(from.y(), 0, h - 1)) * w + std::clamp(from.x(), 0, w - 1), 0, n - 1);
    const bool forward = direction == SearchDirection::Forward;
    std::vector<std::uint32_t> row(static_cast<std::size_t>(w));
    auto readRow = [&](int y) {
        ForEachRun(snapshot, QRect(0, y, w, 1), Spread::CallingThread,
                   [&](std::size_t, const PixelRun& run) { std::copy_n(run.words, run.n, row.begin() + run.x); });
    };
    // Every row once, beginning with the start's, then the start's row once
    // more for the part on the far side of the start.
    const int y0 = int(start / w), x0 = int(start % w);
    for (int k = 0; k <= h; ++k) {
        const int y = forward ? (y0 + k) % h : ((y0 - k) % h + h) % h;
        readRow(y);
        int lo = 0, hi = w - 1;
        if (k == 0)
            (forward ? lo : hi) = forward ? x0 + 1 : x0 - 1;
        else if (k == h)
            (forward ? hi : lo) = x0;
        if (forward) {
            for (int x = lo; x <= hi; ++x)
                if (NearWhiteWord(row[std::size_t(x)]))
                    return QPoint(x, y);
        } else {
            for (int x = hi; x >= lo; --x)
                if (NearWhiteWord(row[std::size_t(x)]))
                    return QPoint(x, y);
        }
    }
    return std::nullopt;
}
