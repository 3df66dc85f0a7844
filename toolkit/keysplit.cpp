// SPDX-License-Identifier: MIT
#include "toolkit/keysplit.h"

#include "toolkit/color.h"
#include "toolkit/internal/parallel.h"
#include "toolkit/internal/rasterops.h"
#include "toolkit/internal/tiledimage.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

namespace tk {

namespace {

enum class TileKind : std::uint8_t { NoKey, AllKey, Mixed };

// Tiles classified, then written, a band at a time: the band's source is
// still in the cache when the second pass reads it again.
constexpr int kBandTiles = 64;

TileKind KindOf(const ColorSurface& in, std::uint32_t key)
{
    std::int64_t keys = 0;
    for (int y = 0; y < in.height; ++y) {
        const std::uint32_t* row = in.Row(y);
        std::uint32_t n = 0;
        for (int x = 0; x < in.width; ++x)
            n += (row[x] & 0x00FFFFFFu) == key;
        keys += n;
    }
    if (keys == 0)
        return TileKind::NoKey;
    return keys == std::int64_t(in.width) * in.height ? TileKind::AllKey : TileKind::Mixed;
}

// One tile's words in one pass; branch-free, so that the compiler can widen
// it. `inverse` is written only when its bits are not null.
void SplitTile(const ColorSurface& in, const ColorSurface& mask, const ColorSurface& inverse,
               const ColorSurface& image, const SplitWords& w)
{
    const std::uint32_t key = w.key;
    const std::uint32_t maskOther = w.maskOther, maskDiff = w.maskKey ^ w.maskOther;
    const std::uint32_t inverseOther = w.inverseOther, inverseDiff = w.inverseKey ^ w.inverseOther;
    for (int y = 0; y < in.height; ++y) {
        const std::uint32_t* s = in.Row(y);
        std::uint32_t* m = mask.Row(y);
        std::uint32_t* o = image.Row(y);
        if (inverse.bits) {
            std::uint32_t* v = inverse.Row(y);
            for (int x = 0; x < in.width; ++x) {
                const std::uint32_t c = s[x];
                const std::uint32_t all = 0u - std::uint32_t((c & 0x00FFFFFFu) == key);
                const std::uint32_t inv = inverseOther ^ (inverseDiff & all);
                m[x] = maskOther ^ (maskDiff & all);
                v[x] = inv;
                o[x] = c & inv;
            }
        } else {
            for (int x = 0; x < in.width; ++x) {
                const std::uint32_t c = s[x];
                const std::uint32_t all = 0u - std::uint32_t((c & 0x00FFFFFFu) == key);
                m[x] = maskOther ^ (maskDiff & all);
                o[x] = c & (inverseOther ^ (inverseDiff & all));
            }
        }
    }
}

struct Job {
    int tile = 0;
    ColorSurface mask, inverse, image;
};

// The three outputs, built up tile by tile; nothing of them is seen before
// all of them are whole.
class Split {
public:
    Split(const TiledImage& src, const SplitWords& words, bool lazyNot)
        : src_(src), words_(words), lazyNot_(lazyNot), mask_(src.Width(), src.Height(), words.maskOther),
          inverse_(src.Width(), src.Height(), words.inverseOther), image_(src.Width(), src.Height(), 0)
    {
    }

    bool Run()
    {
        if (mask_.IsNull() || inverse_.IsNull() || image_.IsNull())
            return false;
        if (!mask_.Detach() || !inverse_.Detach() || !image_.Detach())
            return false;
        // Without lazy storage every tile is written at once anyway.
        lazyNot_ = lazyNot_ && inverse_.Lazy();
        kinds_.resize(std::size_t(src_.TileCount()));
        const int cols = (src_.Width() + src_.TileSide() - 1) / src_.TileSide();
        const int band = std::max(1, kBandTiles / cols) * cols;
        for (int first = 0; first < src_.TileCount(); first += band)
            if (!Band(first, std::min(src_.TileCount(), first + band)))
                return false;
        return true;
    }

    void Into(SplitRasters& out)
    {
        out.mask = StdPicture(std::move(mask_));
        out.inverse = StdPicture(std::move(inverse_));
        out.image = StdPicture(std::move(image_));
    }

private:
    std::int64_t Pixels(std::size_t tiles) const
    {
        return std::int64_t(tiles) * src_.TileSide() * src_.TileSide();
    }

    bool Band(int first, int last)
    {
        ForEachInParallel(std::size_t(last - first), Pixels(std::size_t(last - first)), [&](std::size_t k) {
            const int i = first + int(k);
            kinds_[std::size_t(i)] = KindOf(src_.Read(i), words_.key);
        });
        // Buffers are had here, on this thread, before any is written.
        jobs_.clear();
        for (int i = first; i < last; ++i)
            if (!Prepare(i))
                return false;
        ForEachInParallel(jobs_.size(), Pixels(jobs_.size()), [&](std::size_t k) {
            const Job& j = jobs_[k];
            SplitTile(src_.Read(j.tile), j.mask, j.inverse, j.image, words_);
        });
        if (lazyNot_)
            for (const Job& j : jobs_)
                if (!InverseLater(j.tile))
                    return false;
        return true;
    }

    bool Prepare(int i)
    {
        const TileKind kind = kinds_[std::size_t(i)];
        // Where no pixel is key and the inverse keeps every colour bit, the
        // cut-out is the source tile: shared, not copied.
        if (kind == TileKind::NoKey && words_.inverseOther == 0xFFFFFFFFu) {
            image_.Share(i, src_, i);
            return true;
        }
        if (kind == TileKind::AllKey)
            return Solid(mask_, i, words_.maskKey) && Solid(inverse_, i, words_.inverseKey) &&
                   Solid(image_, i, (kOpaque | words_.key) & words_.inverseKey);
        Job j;
        j.tile = i;
        j.mask = mask_.Write(i, Contents::Overwrite);
        j.image = image_.Write(i, Contents::Overwrite);
        if (!lazyNot_) {
            j.inverse = inverse_.Write(i, Contents::Overwrite);
            if (!j.inverse.bits)
                return false;
        }
        if (!j.mask.bits || !j.image.bits)
            return false;
        jobs_.push_back(j);
        return true;
    }

    static bool Solid(TiledImage& image, int i, std::uint32_t stored)
    {
        const TiledImage::SolidBuffer b = image.SolidFor(i, stored);
        if (TiledImage::IsNull(b))
            return false;
        image.PutSolid(i, b);
        return true;
    }

    // The inverse's tile as the NOT of the mask's, worked out when read.
    bool InverseLater(int i)
    {
        if (!inverse_.Write(i, Contents::Later).bits)
            return false;
        inverse_.AddStep(i, RasterOp::NotCopy, inverse_.TileRect(i), mask_, QPoint(0, 0));
        return true;
    }

    const TiledImage& src_;
    const SplitWords words_;
    bool lazyNot_;
    TiledImage mask_, inverse_, image_;
    std::vector<TileKind> kinds_;
    std::vector<Job> jobs_;
};

} // namespace

SplitOutcome SplitByKey(const StdPicture& source, const SplitWords& words, InverseMade inverse, SplitRasters& out)
{
    const TiledImage& src = source.Tiles();
    if (src.IsNull() || !src.HasGridFor(src.Width(), src.Height()))
        return SplitOutcome::Unsplittable;
    try {
        Split split(src, words, inverse == InverseMade::NotOfMask);
        if (!split.Run())
            return SplitOutcome::NoMemory;
        split.Into(out);
        return SplitOutcome::Done;
    } catch (const std::bad_alloc&) {
        return SplitOutcome::NoMemory;
    }
}

} // namespace tk
