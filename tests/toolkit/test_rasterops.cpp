// SPDX-License-Identifier: MIT
// The pixel loops on raw surfaces: each operation against a plain per-pixel
// model, on rows with padding so that a write past a row's end shows.

#include "support/rastermodel.h"
#include "toolkit/color.h"
#include "toolkit/internal/rasterops.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using testsupport::ColorModel;
using testsupport::kEveryOp;
using tk::RasterOp;

namespace {

constexpr std::uint32_t kPadWord = 0x5A5A5A5Au;
constexpr std::uint8_t kPadByte = 0xA5u;

const char* OpName(RasterOp op)
{
    switch (op) {
    case RasterOp::Copy: return "Copy";
    case RasterOp::And: return "And";
    case RasterOp::Xor: return "Xor";
    case RasterOp::NotCopy: return "NotCopy";
    }
    return "?";
}

int MonoModel(RasterOp op, int d, int s)
{
    switch (op) {
    case RasterOp::Copy: return s;
    case RasterOp::And: return d & s;
    case RasterOp::Xor: return d ^ s;
    case RasterOp::NotCopy: return s ^ 1;
    }
    return d;
}

// A colour surface whose rows carry `pad` extra words filled with kPadWord.
struct ColorBuf {
    int w, h, pad;
    std::vector<std::uint32_t> words;

    ColorBuf(int w_, int h_, int pad_ = 3)
        : w(w_), h(h_), pad(pad_), words(std::size_t((w_ + pad_) * h_), kPadWord)
    {
    }
    tk::ColorSurface Surface() { return {words.data(), std::ptrdiff_t(w + pad) * 4, w, h}; }
    std::uint32_t& At(int x, int y) { return words[std::size_t(y * (w + pad) + x)]; }
    void FillRandom(std::mt19937& rng)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                At(x, y) = (rng() & 0x00FFFFFFu) | tk::kOpaque;
    }
};

// A monochrome surface with `pad` extra bytes a row, filled with kPadByte.
// Bits past the width inside the last used byte are part of the row and
// must not change either.
struct MonoBuf {
    int w, h, stride;
    std::vector<std::uint8_t> bytes;

    MonoBuf(int w_, int h_, int pad = 2)
        : w(w_), h(h_), stride((w_ + 7) / 8 + pad), bytes(std::size_t(stride * h_), kPadByte)
    {
    }
    tk::MonoSurface Surface() { return {bytes.data(), stride, w, h}; }
    int Get(int x, int y) const { return (bytes[std::size_t(y * stride + x / 8)] >> (7 - x % 8)) & 1; }
    void Set(int x, int y, int v)
    {
        std::uint8_t& b = bytes[std::size_t(y * stride + x / 8)];
        const std::uint8_t m = std::uint8_t(0x80u >> (x % 8));
        b = v ? std::uint8_t(b | m) : std::uint8_t(b & ~m);
    }
    void FillRandom(std::mt19937& rng)
    {
        for (auto& b : bytes)
            b = std::uint8_t(rng());
    }
};

} // namespace

// Each operation on a few hand-picked words; the expected results are written
// out rather than computed, and the fourth byte must come back 0xFF.
TEST(ColorOps, EachOperationExactOnColourBits)
{
    struct Case {
        RasterOp op;
        std::uint32_t dst, src, expected; // stored words
    };
    const std::vector<Case> cases = {
        {RasterOp::Copy, 0xFF123456u, 0xFFABCDEFu, 0xFFABCDEFu},
        {RasterOp::And, 0xFF123456u, 0xFFABCDEFu, 0xFF020446u},
        {RasterOp::And, 0xFFFFFFFFu, 0xFF000000u, 0xFF000000u},
        {RasterOp::And, 0xFF00FF00u, 0xFFFFFFFFu, 0xFF00FF00u},
        {RasterOp::Xor, 0xFF123456u, 0xFFABCDEFu, 0xFFB9F9B9u},
        {RasterOp::Xor, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF000000u},
        {RasterOp::Xor, 0xFF000000u, 0xFF000000u, 0xFF000000u},
        {RasterOp::NotCopy, 0xFF123456u, 0xFFABCDEFu, 0xFF543210u},
        {RasterOp::NotCopy, 0xFF777777u, 0xFF000000u, 0xFFFFFFFFu},
        {RasterOp::NotCopy, 0xFF777777u, 0xFFFFFFFFu, 0xFF000000u},
    };
    for (const Case& c : cases) {
        ColorBuf d(1, 1), s(1, 1);
        d.At(0, 0) = c.dst;
        s.At(0, 0) = c.src;
        tk::BlitColorToColor(d.Surface(), 0, 0, s.Surface(), 0, 0, 1, 1, c.op);
        EXPECT_EQ(d.At(0, 0), c.expected) << OpName(c.op) << std::hex << " dst " << c.dst << " src " << c.src;
    }
}

// Every span length up to a few vector widths and every start offset, so
// that vectorised bodies, their heads and their tails are all exercised;
// words before and after the span and the row padding stay untouched.
TEST(ColorOps, SpansOfEveryLengthAndOffsetMatchModel)
{
    std::mt19937 rng(20240611u);
    constexpr int kW = 48;
    for (RasterOp op : kEveryOp) {
        for (int dx = 0; dx < 5; ++dx) {
            for (int sx = 0; sx < 5; ++sx) {
                for (int n = 1; n + dx <= kW && n + sx <= kW; n += (n < 20 ? 1 : 7)) {
                    ColorBuf d(kW, 2), s(kW, 2);
                    d.FillRandom(rng);
                    s.FillRandom(rng);
                    ColorBuf before = d;
                    tk::BlitColorToColor(d.Surface(), dx, 1, s.Surface(), sx, 0, n, 1, op);
                    for (int y = 0; y < 2; ++y) {
                        for (int x = 0; x < kW + d.pad; ++x) {
                            const std::uint32_t was = before.At(x, y);
                            const bool inside = y == 1 && x >= dx && x < dx + n;
                            const std::uint32_t want = inside ? ColorModel(op, was, s.At(sx + x - dx, 0)) : was;
                            ASSERT_EQ(d.At(x, y), want) << OpName(op) << " dx " << dx << " sx " << sx << " n " << n
                                                        << " at " << x << "," << y;
                        }
                    }
                }
            }
        }
    }
}

// One surface as both source and destination, the blocks overlapping in each
// direction: the result is as if the source had been read whole first.
TEST(ColorOps, OverlappingBlocksOnOneSurface)
{
    std::mt19937 rng(7u);
    const int shifts[][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {3, 2}, {-3, -2}, {2, -3}, {-2, 3}, {0, 0}};
    for (RasterOp op : kEveryOp) {
        for (const auto& sh : shifts) {
            ColorBuf b(12, 11);
            b.FillRandom(rng);
            ColorBuf snapshot = b;
            const int sx = 3, sy = 3, w = 6, h = 5;
            const int dx = sx + sh[0], dy = sy + sh[1];
            tk::BlitColorToColor(b.Surface(), dx, dy, b.Surface(), sx, sy, w, h, op);
            for (int y = 0; y < 11; ++y) {
                for (int x = 0; x < 12 + b.pad; ++x) {
                    const bool inside = x >= dx && x < dx + w && y >= dy && y < dy + h;
                    const std::uint32_t want =
                        inside ? ColorModel(op, snapshot.At(x, y), snapshot.At(sx + x - dx, sy + y - dy))
                               : snapshot.At(x, y);
                    ASSERT_EQ(b.At(x, y), want)
                        << OpName(op) << " shift " << sh[0] << "," << sh[1] << " at " << x << "," << y;
                }
            }
        }
    }
}

// Colour to monochrome: the key's colour bits give 1 whatever the fourth byte
// of the key or the source word holds; all bits outside the block keep their
// value, including the spare bits of the last byte of a row.
TEST(ColorToMono, EveryBitOffsetAndWidthMatchesModel)
{
    std::mt19937 rng(99u);
    const std::uint32_t key = tk::ToStored(0x00FF00u);
    const std::uint32_t palette[] = {key, key & 0x00FFFFFFu, tk::ToStored(0x00FE00u), tk::ToStored(0xFFFFFFu),
                                     tk::ToStored(0x000000u)};
    // The wide rows run past the packer's chunk of 256 tests.
    for (const int kW : {37, 600})
        for (RasterOp op : kEveryOp) {
            for (int dx = 0; dx < 16; ++dx) {
                for (int w = 1; dx + w <= kW; w += (w < 18 ? 1 : kW > 100 ? 61 : 5)) {
                    MonoBuf d(kW, 2);
                    d.FillRandom(rng);
                    const MonoBuf before = d;
                    ColorBuf s(kW, 1);
                    for (int x = 0; x < kW; ++x)
                        s.At(x, 0) = palette[rng() % 5];
                    const int sx = (dx * 7) % (kW - w + 1);
                    tk::BlitColorToMono(d.Surface(), dx, 1, s.Surface(), sx, 0, w, 1, key, op);
                    for (std::size_t i = 0; i < d.bytes.size(); ++i) {
                        const int y = int(i) / d.stride;
                        const int bx = int(i) % d.stride;
                        for (int bit = 0; bit < 8; ++bit) {
                            const int x = bx * 8 + bit;
                            const int was = (before.bytes[i] >> (7 - bit)) & 1;
                            int want = was;
                            if (y == 1 && x >= dx && x < dx + w) {
                                const int one = (s.At(sx + x - dx, 0) & 0x00FFFFFFu) == (key & 0x00FFFFFFu);
                                want = MonoModel(op, was, one);
                            }
                            ASSERT_EQ((d.bytes[i] >> (7 - bit)) & 1, want)
                                << OpName(op) << " dx " << dx << " w " << w << " at bit " << x << " row " << y;
                        }
                    }
                }
            }
        }
}

// Monochrome to colour at every source bit offset: 1 gives the "one" word,
// 0 the "zero" word, then the operation.
TEST(MonoToColor, EveryBitOffsetMatchesModel)
{
    std::mt19937 rng(5u);
    const std::uint32_t one = tk::ToStored(0x3366CCu);
    const std::uint32_t zero = tk::ToStored(0xC0FFEEu);
    constexpr int kW = 40;
    for (RasterOp op : kEveryOp) {
        for (int sx = 0; sx < 16; ++sx) {
            for (int w = 1; sx + w <= kW; w += (w < 18 ? 1 : 5)) {
                MonoBuf s(kW, 1);
                s.FillRandom(rng);
                ColorBuf d(kW, 2);
                d.FillRandom(rng);
                ColorBuf before = d;
                const int dx = (sx * 3) % (kW - w + 1);
                tk::BlitMonoToColor(d.Surface(), dx, 0, s.Surface(), sx, 0, w, 1, one, zero, op);
                for (int y = 0; y < 2; ++y) {
                    for (int x = 0; x < kW + d.pad; ++x) {
                        const std::uint32_t was = before.At(x, y);
                        std::uint32_t want = was;
                        if (y == 0 && x >= dx && x < dx + w)
                            want = ColorModel(op, was, s.Get(sx + x - dx, 0) ? one : zero);
                        ASSERT_EQ(d.At(x, y), want) << OpName(op) << " sx " << sx << " w " << w << " at " << x;
                    }
                }
            }
        }
    }
}

// Monochrome to monochrome for every pair of bit offsets, between two
// surfaces and within one (overlapping).
TEST(MonoToMono, EveryOffsetPairMatchesModel)
{
    std::mt19937 rng(11u);
    constexpr int kW = 40;
    for (RasterOp op : kEveryOp) {
        for (int sx = 0; sx < 9; ++sx) {
            for (int dx = 0; dx < 9; ++dx) {
                for (int w : {1, 2, 7, 8, 9, 15, 16, 17, 23, 31}) {
                    MonoBuf s(kW, 1), d(kW, 1);
                    s.FillRandom(rng);
                    d.FillRandom(rng);
                    const MonoBuf before = d;
                    tk::BlitMonoToMono(d.Surface(), dx, 0, s.Surface(), sx, 0, w, 1, op);
                    for (int x = 0; x < d.stride * 8; ++x) {
                        const int was = before.Get(x, 0);
                        const int want = (x >= dx && x < dx + w) ? MonoModel(op, was, s.Get(sx + x - dx, 0)) : was;
                        ASSERT_EQ(d.Get(x, 0), want)
                            << OpName(op) << " sx " << sx << " dx " << dx << " w " << w << " at " << x;
                    }
                }
            }
        }
    }
}

TEST(MonoToMono, OverlappingBlocksOnOneSurface)
{
    std::mt19937 rng(12u);
    for (RasterOp op : kEveryOp) {
        for (int shift : {-9, -3, -1, 1, 3, 9}) {
            for (int dy : {-1, 0, 1}) {
                MonoBuf b(48, 6);
                b.FillRandom(rng);
                const MonoBuf snapshot = b;
                const int sx = 12, sy = 2, w = 21, h = 3;
                const int dx = sx + shift, ddy = sy + dy;
                tk::BlitMonoToMono(b.Surface(), dx, ddy, b.Surface(), sx, sy, w, h, op);
                for (int y = 0; y < 6; ++y) {
                    for (int x = 0; x < 48; ++x) {
                        const bool inside = x >= dx && x < dx + w && y >= ddy && y < ddy + h;
                        const int want =
                            inside ? MonoModel(op, snapshot.Get(x, y), snapshot.Get(sx + x - dx, sy + y - ddy))
                                   : snapshot.Get(x, y);
                        ASSERT_EQ(b.Get(x, y), want)
                            << OpName(op) << " shift " << shift << "," << dy << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

// Fill and invert touch exactly their rectangle, keep the fourth byte, and
// inverting twice restores.
TEST(FillAndInvert, TouchExactlyTheirRectangle)
{
    std::mt19937 rng(3u);
    struct Case {
        int x, y, w, h;
    };
    const std::vector<Case> cases = {{0, 0, 9, 7}, {2, 3, 1, 1}, {8, 0, 1, 7}, {0, 6, 9, 1}, {3, 2, 4, 3}};
    for (const Case& c : cases) {
        ColorBuf b(9, 7);
        b.FillRandom(rng);
        ColorBuf before = b;
        auto inside = [&](int x, int y) { return x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h; };

        tk::InvertRect(b.Surface(), c.x, c.y, c.w, c.h);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9 + b.pad; ++x) {
                const std::uint32_t was = before.At(x, y);
                ASSERT_EQ(b.At(x, y), inside(x, y) ? ((~was & 0x00FFFFFFu) | tk::kOpaque) : was) << x << "," << y;
            }
        tk::InvertRect(b.Surface(), c.x, c.y, c.w, c.h);
        EXPECT_EQ(b.words, before.words);

        // The fourth byte of the fill value is not trusted.
        tk::FillRect(b.Surface(), c.x, c.y, c.w, c.h, 0x00123456u);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9 + b.pad; ++x) {
                const std::uint32_t was = before.At(x, y);
                ASSERT_EQ(b.At(x, y), inside(x, y) ? 0xFF123456u : was) << x << "," << y;
            }
    }
}
