// SPDX-License-Identifier: MIT
#include "maskbuild/keycounts.h"

#include "toolkit/panel.h"
#include "toolkit/pixelruns.h"

#include <vector>

namespace ModBitmap {

using namespace tk;

namespace {

// Branch-free, so the compiler can widen the loop: stored words carry the
// colour in their low 24 bits in the same bit positions for every channel.
void CountRow(const std::uint32_t* row, int n, std::uint32_t key, std::int64_t& exact, std::int64_t& near)
{
    std::uint32_t e = 0, m = 0;
    for (int x = 0; x < n; ++x) {
        const std::uint32_t c = row[x] & 0x00FFFFFFu;
        e += c == key;
        m += ((c ^ key) & 0x00F0F0F0u) == 0;
    }
    exact += e;
    near += std::int64_t(m) - e;
}

} // namespace

KeyCounts CountKeyPixels(const Panel& source, Color key)
{
    KeyCounts counts;
    const StdPicture picture = source.Image();
    if (picture.IsEmpty())
        return counts;
    // The byte swap of the stored form keeps the mask test valid, and
    // equality compares like with like.
    const std::uint32_t stored = ToStored(key) & 0x00FFFFFFu;
    struct Part {
        std::int64_t exact = 0, near = 0;
    };
    const QRect all(0, 0, picture.Width(), picture.Height());
    std::vector<Part> parts(RunParts(picture, all));
    ForEachRun(picture, all, Spread::OverThreads, [&](std::size_t k, const PixelRun& run) {
        CountRow(run.words, run.n, stored, parts[k].exact, parts[k].near);
    });
    counts.pixels = std::int64_t(all.width()) * all.height();
    for (const Part& p : parts) {
        counts.key += p.exact;
        counts.nearKey += p.near;
    }
    return counts;
}

} // namespace ModBitmap
