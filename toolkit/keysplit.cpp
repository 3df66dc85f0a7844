// SPDX-License-Identifier: MIT
#include "toolkit/keysplit.h"

#include "toolkit/color.h"
#include "toolkit/internal/parallel.h"
#include "toolkit/internal/rasterops.h"
#include "toolkit/internal/tiledimage.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstddef>
#include <new>
#include <vector>

namespace tk {

namespace {

enum class TileKind : std::uint8_t { NoKey, AllKey, Mixed };

// How many words of a row are key.
std::uint32_t KeysIn(const std::uint32_t* row, int n, std::uint32_t key)
{
    std::uint32_t keys = 0;
    for (int x = 0; x < n; ++x)
        keys += (row[x] & 0x00FFFFFFu) == key;
    return keys;
}

TileKind KindOf(std::int64_t keys, const ColorSurface& in)
{
    if (keys == 0)
        return TileKind::NoKey;
    return keys == std::int64_t(in.width) * in.height ? TileKind::AllKey : TileKind::Mixed;
}

// Where the outputs of a split are larger than the last-level cache, their
// words go straight to memory: nothing reads them before they would have
// been evicted, and a store that skips the cache does not first read the
// line it overwrites.
enum class Stores { Cached, Streaming };
constexpr std::int64_t kStreamFromPixels = std::int64_t(2048) * 2048;

// Tiles split together, side by side: their source rows are read in runs
// of this many tiles' width. Small, so that even a 1 MP picture gives every
// thread several blocks: a thread the system holds up then delays the pass
// by one block, not by an eighth of it.
constexpr int kBlockTiles = 2;

// One row of a tile's words; branch-free.
void SplitRow(const std::uint32_t* s, std::uint32_t* m, std::uint32_t* v, std::uint32_t* o, int n,
              const SplitWords& w, Stores stores)
{
    const std::uint32_t key = w.key;
    const std::uint32_t maskOther = w.maskOther, maskDiff = w.maskKey ^ w.maskOther;
    const std::uint32_t inverseOther = w.inverseOther, inverseDiff = w.inverseKey ^ w.inverseOther;
    int x = 0;
#if defined(__SSE2__)
    const auto aligned = [](const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15u) == 0; };
    if (stores == Stores::Streaming && aligned(m) && aligned(o) && aligned(v)) {
        const __m128i colour = _mm_set1_epi32(0x00FFFFFF), k = _mm_set1_epi32(int(key));
        const __m128i mo = _mm_set1_epi32(int(maskOther)), md = _mm_set1_epi32(int(maskDiff));
        const __m128i io = _mm_set1_epi32(int(inverseOther)), id = _mm_set1_epi32(int(inverseDiff));
        for (; x + 4 <= n; x += 4) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
            const __m128i all = _mm_cmpeq_epi32(_mm_and_si128(c, colour), k);
            const __m128i inv = _mm_xor_si128(io, _mm_and_si128(id, all));
            _mm_stream_si128(reinterpret_cast<__m128i*>(m + x), _mm_xor_si128(mo, _mm_and_si128(md, all)));
            _mm_stream_si128(reinterpret_cast<__m128i*>(v + x), inv);
            _mm_stream_si128(reinterpret_cast<__m128i*>(o + x), _mm_and_si128(c, inv));
        }
    }
#else
    (void)stores;
#endif
    for (; x < n; ++x) {
        const std::uint32_t c = s[x];
        const std::uint32_t all = 0u - std::uint32_t((c & 0x00FFFFFFu) == key);
        const std::uint32_t inv = inverseOther ^ (inverseDiff & all);
        m[x] = maskOther ^ (maskDiff & all);
        v[x] = inv;
        o[x] = c & inv;
    }
}

// A tile's three output surfaces, had before the pass.
struct Job {
    ColorSurface mask, inverse, image;
};

// The three outputs, built up tile by tile; nothing of them is seen before
// all of them are whole.
class Split {
public:
    Split(const TiledImage& src, const SplitWords& words, SplitRasters& old)
        : src_(src), words_(words), mask_(Reused(src, old.mask, words.maskOther)),
          inverse_(Reused(src, old.inverse, words.inverseOther)), image_(Reused(src, old.image, 0))
    {
    }

    bool Run()
    {
        if (mask_.IsNull() || inverse_.IsNull() || image_.IsNull())
            return false;
        if (!mask_.Detach() || !inverse_.Detach() || !image_.Detach())
            return false;
        const std::size_t n = std::size_t(src_.TileCount());
        kinds_.assign(n, TileKind::Mixed);
        jobs_.resize(n);
        // Every buffer is had here, on this thread, before any is written:
        // one a tile, which a tile found wholly key or wholly not lets go
        // of again unwritten. One pass over the tiles then reads each
        // source tile, and writes its words unless they are one colour.
        for (std::size_t i = 0; i < n; ++i)
            if (!Prepare(int(i)))
                return false;
        const Stores stores =
            std::int64_t(src_.Width()) * src_.Height() >= kStreamFromPixels ? Stores::Streaming : Stores::Cached;
        const int cols = (src_.Width() + src_.TileSide() - 1) / src_.TileSide();
        const int perRow = (cols + kBlockTiles - 1) / kBlockTiles;
        const std::size_t blocks = std::size_t(perRow) * std::size_t(src_.TileCount() / cols);
        ForEachInParallel(
            blocks, Pixels(n),
            [&](std::size_t b) {
                const int first = int(b / std::size_t(perRow)) * cols + int(b % std::size_t(perRow)) * kBlockTiles;
                const int last = std::min(first + kBlockTiles, (first / cols + 1) * cols);
                Block(first, last, stores);
            },
            Runs::Short);
        for (std::size_t i = 0; i < n; ++i)
            if (!Finish(int(i)))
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
    // The raster `held` stood for, to be written over in place where no
    // one else holds its tiles, when it has the source's grid; else a new
    // one. `held` lets go of it either way.
    static TiledImage Reused(const TiledImage& src, StdPicture& held, std::uint32_t stored)
    {
        TiledImage old = held.Tiles();
        held = StdPicture();
        if (old.SameGrid(src) && old.HasGridFor(src.Width(), src.Height()))
            return old;
        old = TiledImage();
        return TiledImage(src.Width(), src.Height(), stored);
    }

    std::int64_t Pixels(std::size_t tiles) const
    {
        return std::int64_t(tiles) * src_.TileSide() * src_.TileSide();
    }

    // Where no pixel is key and the inverse keeps every colour bit, the
    // cut-out is the source tile: shared, not copied.
    bool SharesSource() const { return words_.inverseOther == 0xFFFFFFFFu; }

    // Tiles first .. last - 1, side by side in one row of tiles, walked a
    // row of pixels at a time across all of them: each source row is read
    // in one run, counted, then split while it is still in the cache.
    void Block(int first, int last, Stores stores)
    {
        std::array<ColorSurface, kBlockTiles> in;
        std::array<std::int64_t, kBlockTiles> keys{};
        const int count = last - first;
        for (int t = 0; t < count; ++t)
            in[std::size_t(t)] = src_.Read(first + t);
        const int height = in[0].height;
        for (int y = 0; y < height; ++y)
            for (int t = 0; t < count; ++t)
                keys[std::size_t(t)] += KeysIn(in[std::size_t(t)].Row(y), in[std::size_t(t)].width, words_.key);
        std::array<bool, kBlockTiles> write{};
        for (int t = 0; t < count; ++t) {
            const TileKind kind = KindOf(keys[std::size_t(t)], in[std::size_t(t)]);
            kinds_[std::size_t(first + t)] = kind;
            write[std::size_t(t)] = kind == TileKind::Mixed || (kind == TileKind::NoKey && !SharesSource());
        }
        for (int y = 0; y < height; ++y)
            for (int t = 0; t < count; ++t) {
                if (!write[std::size_t(t)])
                    continue;
                const Job& j = jobs_[std::size_t(first + t)];
                SplitRow(in[std::size_t(t)].Row(y), j.mask.Row(y), j.inverse.Row(y), j.image.Row(y),
                         in[std::size_t(t)].width, words_, stores);
            }
#if defined(__SSE2__)
        // The streamed words are seen by other threads only after this.
        if (stores == Stores::Streaming)
            _mm_sfence();
#endif
    }

    bool Prepare(int i)
    {
        Job& j = jobs_[std::size_t(i)];
        j.mask = mask_.Write(i, Contents::Overwrite);
        j.image = image_.Write(i, Contents::Overwrite);
        j.inverse = inverse_.Write(i, Contents::Overwrite);
        return j.mask.bits && j.image.bits && j.inverse.bits;
    }

    bool Finish(int i)
    {
        switch (kinds_[std::size_t(i)]) {
        case TileKind::AllKey:
            return Solid(mask_, i, words_.maskKey) && Solid(inverse_, i, words_.inverseKey) &&
                   Solid(image_, i, (kOpaque | words_.key) & words_.inverseKey);
        case TileKind::NoKey:
            if (!SharesSource())
                break;
            image_.Share(i, src_, i);
            return Solid(mask_, i, words_.maskOther) && Solid(inverse_, i, words_.inverseOther);
        case TileKind::Mixed: break;
        }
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

    const TiledImage& src_;
    const SplitWords words_;
    TiledImage mask_, inverse_, image_;
    std::vector<TileKind> kinds_;
    std::vector<Job> jobs_;
};

} // namespace

SplitOutcome SplitByKey(const StdPicture& source, const SplitWords& words, SplitRasters& out)
{
    const TiledImage& src = source.Tiles();
    if (src.IsNull() || !src.HasGridFor(src.Width(), src.Height())) {
        out = SplitRasters();
        return SplitOutcome::Unsplittable;
    }
    try {
        Split split(src, words, out);
        if (!split.Run())
            return SplitOutcome::NoMemory;
        split.Into(out);
        return SplitOutcome::Done;
    } catch (const std::bad_alloc&) {
        return SplitOutcome::NoMemory;
    }
}

} // namespace tk
