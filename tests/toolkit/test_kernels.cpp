// SPDX-License-Identifier: MIT
// The colour kernels' fast paths against a plain per-pixel model: written
// in place or into a fresh tile when the old one is shared, through the
// cache or by streaming stores, at once or when read, and shifted copies at
// every alignment across tile edges, on odd and one-pixel sizes.

#include "support/images.h"
#include "support/panels.h"
#include "support/rastermodel.h"
#include "toolkit/color.h"
#include "toolkit/gdi.h"
#include "toolkit/internal/keptimage.h"
#include "toolkit/internal/rasterops.h"
#include "toolkit/internal/tiledimage.h"
#include "toolkit/picturebox.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace tk;
using testsupport::kEveryOp;
using testsupport::kEveryRop;
using testsupport::ColorModel;
using testsupport::Kept;

namespace {

// Holds a setting for one test and puts the usual one back.
struct Settings {
    Settings(std::int64_t streamFrom, std::int64_t deferFrom)
    {
        StreamWritesFrom(streamFrom);
        DeferTransfersFrom(deferFrom);
    }
    ~Settings()
    {
        StreamWritesFrom(-1);
        DeferTransfersFrom(-1);
    }
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;
};

} // namespace

// Spans of every length and start offset, one row and several, by both
// kinds of store: the streaming loops' heads, bodies and tails, and the
// words around the block, which must not change.
TEST(Kernels, StreamingSpansMatchTheModelAtEveryOffset)
{
    std::mt19937 rng(20261226u);
    constexpr int kW = 40, kPad = 3, kStride = kW + kPad;
    for (const Stores stores : {Stores::Cached, Stores::Streaming})
        for (const RasterOp op : kEveryOp)
            for (int dx = 0; dx < 5; ++dx)
                for (int sx = 0; sx < 5; ++sx)
                    for (int n = 1; n + std::max(dx, sx) <= kW; n += n < 12 ? 1 : 5)
                        for (const int h : {1, 3}) {
                            std::vector<std::uint32_t> d(std::size_t(kStride * (h + 1))),
                                s(std::size_t(kStride * h)), a(std::size_t(kStride * (h + 1)));
                            for (auto* v : {&d, &s, &a})
                                for (std::uint32_t& w : *v)
                                    w = rng() | kOpaque;
                            const std::vector<std::uint32_t> before = d;
                            const ColorSurface ds{d.data(), kStride * 4, kW, h + 1};
                            const ColorSurface ss{s.data(), kStride * 4, kW, h};
                            const ColorSurface as{a.data(), kStride * 4, kW, h + 1};
                            const bool onto = op == RasterOp::And || op == RasterOp::Xor ? n % 2 == 0 : false;
                            if (onto)
                                BlitColorToColorOnto(ds, dx, 1, as, ss, sx, 0, n, h, op, stores);
                            else
                                BlitColorToColor(ds, dx, 1, ss, sx, 0, n, h, op, stores);
                            StreamingStoresDone();
                            for (int y = 0; y <= h; ++y)
                                for (int x = 0; x < kStride; ++x) {
                                    const std::size_t at = std::size_t(y * kStride + x);
                                    const bool inside = y >= 1 && x >= dx && x < dx + n;
                                    const std::uint32_t base = onto ? a[at] : before[at];
                                    const std::uint32_t want =
                                        inside
                                            ? ColorModel(op, base, s[std::size_t((y - 1) * kStride + sx + x - dx)])
                                            : before[at];
                                    ASSERT_EQ(d[at], want) << "stores " << int(stores) << " op " << int(op)
                                                           << " dx " << dx << " sx " << sx << " n " << n << " h "
                                                           << h << " onto " << onto << " at " << x << "," << y;
                                }
                        }
}

// Rows joined from two sources at every split and destination offset, in
// place and onto a base, by both kinds of store.
TEST(Kernels, JoinedRowsMatchTheModelAtEverySplit)
{
    std::mt19937 rng(5u);
    constexpr int kW = 37, kStride = kW + 3, kH = 3;
    for (const Stores stores : {Stores::Cached, Stores::Streaming})
        for (const RasterOp op : kEveryOp)
            for (const bool onto : {false, true}) {
                if (onto && op != RasterOp::And && op != RasterOp::Xor)
                    continue;
                for (int dx = 0; dx < 4; ++dx)
                    for (int split = 1; split < kW - dx - 1; split += split < 9 ? 1 : 4) {
                        const int w = kW - dx - 1;
                        std::vector<std::uint32_t> d(std::size_t(kStride * kH)), l(d.size()), r(d.size()),
                            a(d.size());
                        for (auto* v : {&d, &l, &r, &a})
                            for (std::uint32_t& word : *v)
                                word = rng() | kOpaque;
                        const std::vector<std::uint32_t> before = d;
                        const ColorSurface ds{d.data(), kStride * 4, kW, kH}, ls{l.data(), kStride * 4, kW, kH},
                            rs{r.data(), kStride * 4, kW, kH}, as{a.data(), kStride * 4, kW, kH};
                        BlitJoinedToColor(ds, dx, 0, ls, 2, 0, rs, 1, 0, split, w, kH, op, stores,
                                          onto ? &as : nullptr);
                        StreamingStoresDone();
                        for (int y = 0; y < kH; ++y)
                            for (int x = 0; x < kStride; ++x) {
                                const std::size_t at = std::size_t(y * kStride + x);
                                const int i = x - dx;
                                std::uint32_t want = before[at];
                                if (i >= 0 && i < w) {
                                    const std::uint32_t src = i < split
                                                                  ? l[std::size_t(y * kStride + 2 + i)]
                                                                  : r[std::size_t(y * kStride + 1 + i - split)];
                                    want = ColorModel(op, onto ? a[at] : before[at], src);
                                }
                                ASSERT_EQ(d[at], want)
                                    << "stores " << int(stores) << " op " << int(op) << " onto " << onto << " dx "
                                    << dx << " split " << split << " at " << x << "," << y;
                            }
                    }
            }
}

namespace {

struct Mode {
    const char* name;
    std::int64_t streamFrom; // 0: every batch streams
    std::int64_t deferFrom;  // 0: every transfer is worked out when read
};
const Mode kModes[] = {
    {"cached, at once", -1, std::int64_t(1) << 40},
    {"cached, when read", -1, 0},
    {"streaming, at once", 0, std::int64_t(1) << 40},
    {"streaming, when read", 0, 0},
};

// Seeded transfers between two panels against the model: whole panels and
// blocks, shifted by every small offset across tile edges, onto tiles held
// by a snapshot (written into fresh tiles) and onto tiles of their own
// (written in place), the panels read now and then.
void RandomTransfers(int w, int h, unsigned seed, const Mode& mode)
{
    const Settings settings(mode.streamFrom, mode.deferFrom);
    std::mt19937 rng(seed);
    QImage a = testsupport::Noise(w, h, rng), b = testsupport::Noise(w, h, rng);
    auto pa = std::make_unique<PictureBox>(nullptr, kWhite, kBlack);
    auto pb = std::make_unique<PictureBox>(nullptr, kWhite, kBlack);
    for (PictureBox* p : {pa.get(), pb.get()})
        p->SetAutoSize(true);
    pa->SetPicture(StdPicture(a));
    pb->SetPicture(StdPicture(b));
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    StdPicture held; // a snapshot that keeps a's tiles shared
    for (int step = 0; step < 60; ++step) {
        const int k = uniform(0, 3);
        const bool whole = uniform(0, 2) == 0;
        const int dx = whole ? uniform(-3, 3) : uniform(-2, w - 1);
        const int dy = whole ? uniform(-2, 2) : uniform(-2, h - 1);
        const int bw = whole ? w : uniform(1, w);
        const int bh = whole ? h : uniform(1, h);
        const int sx = whole ? 0 : uniform(0, w - 1), sy = whole ? 0 : uniform(0, h - 1);
        if (uniform(0, 2) == 0)
            held = pa->Image();
        else if (uniform(0, 1) == 0)
            held = StdPicture();
        BitBlt(pa->hDC(), dx, dy, bw, bh, pb->hDC(), sx, sy, kEveryRop[k]);
        // The model: the block clipped to both panels.
        QImage next = a;
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x) {
                const int tx = dx + x, ty = dy + y, fx = sx + x, fy = sy + y;
                if (tx < 0 || ty < 0 || tx >= w || ty >= h || fx < 0 || fy < 0 || fx >= w || fy >= h)
                    continue;
                auto* d = reinterpret_cast<std::uint32_t*>(next.scanLine(ty)) + tx;
                *d = ColorModel(kEveryOp[k], *d, reinterpret_cast<const std::uint32_t*>(b.constScanLine(fy))[fx]);
            }
        a = next;
        if (uniform(0, 4) == 0) {
            // b changes too, from a, so that sources are worked out late.
            BitBlt(pb->hDC(), 0, 0, w, h, pa->hDC(), 0, 0, SRCINVERT);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    auto* d = reinterpret_cast<std::uint32_t*>(b.scanLine(y)) + x;
                    *d = ColorModel(RasterOp::Xor, *d,
                                    reinterpret_cast<const std::uint32_t*>(a.constScanLine(y))[x]);
                }
        }
        if (step % 7 == 6 || step == 59) {
            ASSERT_EQ(Kept(*pa), a) << mode.name << ", " << w << "x" << h << ", seed " << seed << ", step "
                                    << step;
            ASSERT_EQ(Kept(*pb), b) << mode.name << ", " << w << "x" << h << ", seed " << seed << ", step "
                                    << step;
        }
    }
}

} // namespace

TEST(Kernels, TransfersMatchTheModelInEveryWayOfWriting)
{
    struct Size {
        int w, h;
    };
    // Ragged last tiles, a single tile, one pixel, one row and one column.
    const Size sizes[] = {
        {2 * kTileSide + 37, kTileSide + 21}, {kTileSide, kTileSide}, {1, 1}, {301, 1}, {1, 257}};
    unsigned seed = 7;
    for (const Mode& mode : kModes)
        for (const Size& s : sizes)
            RandomTransfers(s.w, s.h, seed++, mode);
}

// A copy shifted by every offset up to a little more than a streaming
// store's four words, each way, across tile edges: every destination row
// is gathered from two source tiles side by side.
TEST(Kernels, ShiftedCopiesAtEveryAlignmentMatchTheModel)
{
    constexpr int W = 2 * kTileSide + 5, H = kTileSide + 3;
    for (const Mode& mode : kModes) {
        const Settings settings(mode.streamFrom, mode.deferFrom);
        std::mt19937 rng(99u);
        const QImage b = testsupport::Noise(W, H, rng);
        for (int shift = -6; shift <= 6; ++shift)
            for (const int down : {0, 1}) {
                const QImage a0 = testsupport::Noise(W, H, rng);
                auto pa = std::make_unique<PictureBox>(nullptr, kWhite, kBlack);
                auto pb = std::make_unique<PictureBox>(nullptr, kWhite, kBlack);
                for (PictureBox* p : {pa.get(), pb.get()})
                    p->SetAutoSize(true);
                pa->SetPicture(StdPicture(a0));
                pb->SetPicture(StdPicture(b));
                for (const RasterOp op : kEveryOp) {
                    QImage want = Kept(*pa);
                    BitBlt(pa->hDC(), shift, down, W, H, pb->hDC(), 0, 0, kEveryRop[int(op)]);
                    for (int y = down; y < H; ++y)
                        for (int x = std::max(0, shift); x < std::min(W, W + shift); ++x) {
                            auto* d = reinterpret_cast<std::uint32_t*>(want.scanLine(y)) + x;
                            *d = ColorModel(
                                op, *d,
                                reinterpret_cast<const std::uint32_t*>(b.constScanLine(y - down))[x - shift]);
                        }
                    ASSERT_EQ(Kept(*pa), want)
                        << mode.name << ", shift " << shift << "," << down << ", op " << int(op);
                }
            }
    }
}

// Pixels worked out on many threads at once, where each source tile is
// read by several tiles and is itself still to be worked out: the threads
// that meet a source another is working out wait for it, and every tile
// comes out as the model says, however the work was dealt.
TEST(Kernels, SourcesSharedByManyTilesWorkedOutTogetherMatchTheModel)
{
    // Over a million pixels, so that reading them runs on the pool.
    constexpr int W = 8 * kTileSide + 37, H = 8 * kTileSide + 5;
    const Settings settings(-1, 0);
    std::mt19937 rng(26u);
    QImage a = testsupport::Noise(W, H, rng), b = testsupport::Noise(W, H, rng);
    const QImage c = testsupport::Noise(W, H, rng);
    std::vector<std::unique_ptr<PictureBox>> panels;
    for (const QImage* image : {static_cast<const QImage*>(&a), static_cast<const QImage*>(&b), &c}) {
        panels.push_back(std::make_unique<PictureBox>(nullptr, kWhite, kBlack));
        panels.back()->SetAutoSize(true);
        panels.back()->SetPicture(StdPicture(*image));
    }
    PictureBox &pa = *panels[0], &pb = *panels[1], &pc = *panels[2];
    auto combine = [](QImage& into, const QImage& from, int dx, int dy, RasterOp op) {
        QImage next = into;
        for (int y = std::max(0, dy); y < into.height(); ++y)
            for (int x = std::max(0, dx); x < into.width(); ++x) {
                auto* d = reinterpret_cast<std::uint32_t*>(next.scanLine(y)) + x;
                *d =
                    ColorModel(op, *d, reinterpret_cast<const std::uint32_t*>(from.constScanLine(y - dy))[x - dx]);
            }
        into = next;
    };
    for (int round = 0; round < 4; ++round) {
        const RasterOp op = kEveryOp[round];
        // b's tiles wait on c's; each tile of a on the four of b it meets.
        BitBlt(pb.hDC(), 0, 0, W, H, pc.hDC(), 0, 0, SRCINVERT);
        combine(b, c, 0, 0, RasterOp::Xor);
        BitBlt(pa.hDC(), 1 + round, 1, W, H, pb.hDC(), 0, 0, kEveryRop[round]);
        combine(a, b, 1 + round, 1, op);
        ASSERT_EQ(Kept(pa), a) << "round " << round;
        ASSERT_EQ(Kept(pb), b) << "round " << round;
    }
}
