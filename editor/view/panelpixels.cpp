// SPDX-License-Identifier: MIT
#include "editor/view/panelpixels.h"

#include "toolkit/panel.h"
#include "toolkit/pixelruns.h"

#include <algorithm>
#include <cstring>

using namespace tk;

// Reads single colours or small blocks through ForEachRun, on the calling thread. PixelAt checks
// the bounds first and asks for a 1 x 1 run; ReadBlock fills a reusable image.
std::optional<Color> PixelAt(const Panel& panel, QPoint p)
{
    if (p.x() < 0 || p.y() < 0 || p.x() >= panel.Width() || p.y() >= panel.Height())
        return std::nullopt;
    std::optional<Color> c;
    ForEachRun(panel.Image(), QRect(p, QSize(1, 1)), Spread::CallingThread,
               [&](std::size_t, const PixelRun& run) { c = FromStored(run.words[0]); });
    return c;
}

void ReadBlock(const Panel& panel, const QRect& r, std::uint32_t outside, QImage& out)
{
    if (out.size() != r.size() || out.format() != QImage::Format_RGB32)
        out = QImage(r.size(), QImage::Format_RGB32);
    if (out.isNull())
        return;
    // Filled first, because the runs below overwrite only pixels the panel has.
    for (int y = 0; y < out.height(); ++y)
        std::fill_n(reinterpret_cast<std::uint32_t*>(out.scanLine(y)), out.width(), outside);
    ForEachRun(panel.Image(), r, Spread::CallingThread, [&](std::size_t, const PixelRun& run) {
        // Runs carry panel coordinates: with r starting at x 10, a run at x 14 lands in column 4.
        auto* to = reinterpret_cast<std::uint32_t*>(out.scanLine(run.y - r.y())) + (run.x - r.x());
        std::memcpy(to, run.words, std::size_t(run.n) * 4);
    });
}
