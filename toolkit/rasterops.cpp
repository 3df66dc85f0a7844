/*
 * Combines blocks of pixels between 32-bit colour surfaces and one-bit surfaces, and fills or
 * inverts colour rectangles. Each blit picks the function for its raster operation once and then
 * feeds it rows: whole spans of words for a colour destination, or bytes packed to the
 * destination's bit alignment and merged under edge masks for a one-bit one. Nothing is clipped
 * here, so callers must pass blocks that lie inside both surfaces.
 */
#include "toolkit/rasterops.h"

#include "toolkit/color.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tk {

namespace {

// Leaves out the fourth byte, so that key comparison ignores it and inversion keeps it.
constexpr std::uint32_t kColorBits = 0x00FFFFFFu;

using ColorSpanFn = void (*)(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, int n);

// memcpy and the __restrict pointers need spans that do not overlap; blits within one surface
// therefore pass a copy as s.
void CopySpan(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, int n)
{
    std::memcpy(d, s, std::size_t(n) * sizeof(std::uint32_t));
}

void AndSpan(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, int n)
{
    for (int i = 0; i < n; ++i)
        d[i] &= s[i]; // 0xFF & 0xFF keeps the fourth byte
}

// XOR of two opaque words clears the fourth byte, so it is set again: 0xFFFF0000 with 0xFF00FF00
// gives 0x00FFFF00, stored as 0xFFFFFF00.
void XorSpan(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, int n)
{
    for (int i = 0; i < n; ++i)
        d[i] = (d[i] ^ s[i]) | kOpaque;
}

void NotSpan(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, int n)
{
    for (int i = 0; i < n; ++i)
        d[i] = ~s[i] | kOpaque;
}

ColorSpanFn ColorSpanFor(RasterOp op)
{
    switch (op) {
    case RasterOp::Copy: return CopySpan;
    case RasterOp::And: return AndSpan;
    case RasterOp::Xor: return XorSpan;
    case RasterOp::NotCopy: return NotSpan;
    }
    // A value outside the enumerators is treated as a copy, here and in MonoByteFor.
    return CopySpan;
}

using MonoByteFn = std::uint8_t (*)(std::uint8_t d, std::uint8_t s);

// Each function combines eight pixels at once and may alter bits outside the block; CombineMonoRow
// masks those off.
MonoByteFn MonoByteFor(RasterOp op)
{
    switch (op) {
    case RasterOp::Copy: return [](std::uint8_t, std::uint8_t s) { return s; };
    case RasterOp::And: return [](std::uint8_t d, std::uint8_t s) { return std::uint8_t(d & s); };
    case RasterOp::Xor: return [](std::uint8_t d, std::uint8_t s) { return std::uint8_t(d ^ s); };
    case RasterOp::NotCopy: return [](std::uint8_t, std::uint8_t s) { return std::uint8_t(~s); };
    }
    return [](std::uint8_t, std::uint8_t s) { return s; };
}

// Combines a packed row `bits`, already aligned to destination bit `dx`, into
// the destination row. Only the w bits from dx on are written.
void CombineMonoRow(std::uint8_t* d, const std::uint8_t* bits, int dx, int w, MonoByteFn fn)
{
    // With dx = 5 and w = 6, pixels 5 to 10 span bytes 0 and 1; headMask is 0x07 and tailMask
    // 0xE0.
    const int first = dx >> 3;
    const int last = (dx + w - 1) >> 3;
    const std::uint8_t headMask = std::uint8_t(0xFFu >> (dx & 7));
    const std::uint8_t tailMask = std::uint8_t(0xFFu << (7 - ((dx + w - 1) & 7)));
    for (int k = first; k <= last; ++k) {
        std::uint8_t m = 0xFF;
        if (k == first)
            m &= headMask;
        // Not an else: a block inside one byte needs both masks. For dx = 2 and w = 3, 0x3F & 0xF8
        // leaves 0x38, pixels 2 to 4.
        if (k == last)
            m &= tailMask;
        const std::uint8_t r = fn(d[k], bits[k - first]);
        d[k] = std::uint8_t((d[k] & ~m) | (r & m));
    }
}

// Scratch rows, reused across calls: one block transfer at a time runs on
// the single user-interface thread.
std::vector<std::uint32_t>& ColorScratch(int n)
{
    static std::vector<std::uint32_t> row;
    // The row only grows and keeps old contents, so callers must write the part they use before
    // reading it.
    if (int(row.size()) < n)
        row.resize(std::size_t(n));
    return row;
}

std::vector<std::uint8_t>& MonoScratch(int nbytes)
{
    static std::vector<std::uint8_t> row;
    if (int(row.size()) < nbytes)
        row.resize(std::size_t(nbytes));
    return row;
}

} // namespace

void BlitColorToColor(const ColorSurface& dst, int dx, int dy, const ColorSurface& src, int sx, int sy,
                      int w, int h, RasterOp op)
{
    const ColorSpanFn fn = ColorSpanFor(op);
    // Only equal start addresses count as one surface; any other pair must not share memory.
    const bool sameRows = dst.bits == src.bits;
    if (sameRows) {
        // Source and destination may overlap on one surface: read the whole
        // block before writing any of it.
        std::vector<std::uint32_t> block(std::size_t(w) * std::size_t(h));
        for (int y = 0; y < h; ++y)
            std::memcpy(block.data() + std::size_t(y) * w, src.Row(sy + y) + sx, std::size_t(w) * 4);
        for (int y = 0; y < h; ++y)
            fn(dst.Row(dy + y) + dx, block.data() + std::size_t(y) * w, w);
        return;
    }
    for (int y = 0; y < h; ++y)
        fn(dst.Row(dy + y) + dx, src.Row(sy + y) + sx, w);
}

// Pixels whose colour matches the key become 1 bits and all others 0 bits, before the operation is
// applied.
void BlitColorToMono(const MonoSurface& dst, int dx, int dy, const ColorSurface& src, int sx, int sy,
                     int w, int h, std::uint32_t keyStored, RasterOp op)
{
    const MonoByteFn fn = MonoByteFor(op);
    const std::uint32_t key = keyStored & kColorBits;
    const int off = dx & 7;
    // The bits skipped before dx count too: off = 5 and w = 6 make 11 bits, so 2 bytes.
    const int nbytes = (off + w + 7) >> 3;
    std::vector<std::uint8_t>& packed = MonoScratch(nbytes);
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* s = src.Row(sy + y) + sx;
        // Bits are ORed in below, so those of the previous row must go first.
        std::fill_n(packed.begin(), nbytes, std::uint8_t(0));
        for (int i = 0; i < w; ++i) {
            const int p = off + i;
            packed[std::size_t(p >> 3)] |= std::uint8_t(((s[i] & kColorBits) == key) << (7 - (p & 7)));
        }
        CombineMonoRow(dst.Row(dy + y), packed.data(), dx, w, fn);
    }
}

// Expands each source row to words, 1 bits to one and 0 bits to zero, so that the colour span
// functions serve here too.
void BlitMonoToColor(const ColorSurface& dst, int dx, int dy, const MonoSurface& src, int sx, int sy,
                     int w, int h, std::uint32_t oneStored, std::uint32_t zeroStored, RasterOp op)
{
    const ColorSpanFn fn = ColorSpanFor(op);
    const std::uint32_t one = oneStored | kOpaque;
    const std::uint32_t zero = zeroStored | kOpaque;
    std::vector<std::uint32_t>& row = ColorScratch(w);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = src.Row(sy + y);
        for (int i = 0; i < w; ++i) {
            const int p = sx + i;
            // The leftmost pixel is the top bit of its byte: p = 10 is read from byte 1, shifted
            // down by 5.
            row[std::size_t(i)] = ((s[p >> 3] >> (7 - (p & 7))) & 1) ? one : zero;
        }
        fn(dst.Row(dy + y) + dx, row.data(), w);
    }
}

void BlitMonoToMono(const MonoSurface& dst, int dx, int dy, const MonoSurface& src, int sx, int sy,
                    int w, int h, RasterOp op)
{
    const MonoByteFn fn = MonoByteFor(op);
    const int off = dx & 7;
    const int nbytes = (off + w + 7) >> 3;
    // Rows of one surface may overlap; take a copy of the whole block first.
    std::vector<std::uint8_t> block(std::size_t(nbytes) * std::size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = src.Row(sy + y);
        std::uint8_t* packed = block.data() + std::size_t(y) * nbytes;
        for (int i = 0; i < w; ++i) {
            const int q = sx + i;
            const int p = off + i;
            // Moves a bit from its source position to its destination alignment: q = 3 with p = 5
            // takes bit 4 of a byte and sets bit 2.
            packed[p >> 3] |= std::uint8_t(((s[q >> 3] >> (7 - (q & 7))) & 1) << (7 - (p & 7)));
        }
    }
    // Writing starts only after every source row is packed, so the order of rows does not matter.
    for (int y = 0; y < h; ++y)
        CombineMonoRow(dst.Row(dy + y), block.data() + std::size_t(y) * nbytes, dx, w, fn);
}

void FillRect(const ColorSurface& dst, int x, int y, int w, int h, std::uint32_t stored)
{
    const std::uint32_t v = stored | kOpaque;
    for (int r = 0; r < h; ++r)
        std::fill_n(dst.Row(y + r) + x, w, v);
}

// XOR with the colour bits is its own inverse, so a second call on the same rectangle restores it:
// 0xFF112233 becomes 0xFFEEDDCC and back.
void InvertRect(const ColorSurface& dst, int x, int y, int w, int h)
{
    for (int r = 0; r < h; ++r) {
        std::uint32_t* d = dst.Row(y + r) + x;
        for (int i = 0; i < w; ++i)
            d[i] ^= kColorBits;
    }
}

} // namespace tk
