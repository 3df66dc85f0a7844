// SPDX-License-Identifier: MIT
// Long chains of transfers left to be worked out when read, against a
// plain per-pixel model: a whole picture copied shifted onto another again
// and again (what every drag move and every drop of a whole picture does),
// mixed with AND and XOR, blocks of part of a panel, a panel onto itself,
// copies shared whole and fills. Reads come now and then, a few samples
// (as the thumbnail takes them, without working tiles out) or a whole
// panel, so that chains grow long between them and the copies of copies
// are read through what they were copied from.

#include "support/images.h"
#include "support/panels.h"
#include "support/rastermodel.h"
#include "toolkit/color.h"
#include "toolkit/gdi.h"
#include "toolkit/internal/keptimage.h"
#include "toolkit/internal/tiledimage.h"
#include "toolkit/picturebox.h"

#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

using namespace tk;
using testsupport::kEveryOp;
using testsupport::kEveryRop;
using testsupport::ColorModel;
using testsupport::Kept;

namespace {

// Every transfer waits until it is read, however small.
struct AllDeferred {
    AllDeferred() { DeferTransfersFrom(0); }
    ~AllDeferred() { DeferTransfersFrom(-1); }
    AllDeferred(const AllDeferred&) = delete;
    AllDeferred& operator=(const AllDeferred&) = delete;
};

// Block (x, y, w, h) of `dst` combined by `op` with `src` at (sx, sy); the
// block lies inside both.
void ModelBlt(QImage& dst, int x, int y, int w, int h, const QImage& src, int sx, int sy, RasterOp op)
{
    const QImage from = src.copy(); // the same image as dst, read as it was
    for (int r = 0; r < h; ++r) {
        auto* d = reinterpret_cast<std::uint32_t*>(dst.scanLine(y + r)) + x;
        const auto* s = reinterpret_cast<const std::uint32_t*>(from.constScanLine(sy + r)) + sx;
        for (int c = 0; c < w; ++c)
            d[c] = ColorModel(op, d[c], s[c]);
    }
}

struct ChainCase {
    const char* name;
    int w, h;
    int steps;
    unsigned seed;
    int copyPercent; // of the transfers, how many are copies
};

void PrintTo(const ChainCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecipeChains : public testing::TestWithParam<ChainCase> {};

TEST_P(RecipeChains, MatchThePlainModel)
{
    const ChainCase& c = GetParam();
    const AllDeferred deferred;
    std::mt19937 rng(c.seed);
    constexpr int kPanels = 3;
    std::array<std::unique_ptr<PictureBox>, kPanels> panels;
    std::array<QImage, kPanels> model;
    for (int k = 0; k < kPanels; ++k) {
        model[std::size_t(k)] = testsupport::Noise(c.w, c.h, rng);
        panels[std::size_t(k)] = std::make_unique<PictureBox>(nullptr, kWhite, kBlack);
        panels[std::size_t(k)]->SetAutoSize(true);
        panels[std::size_t(k)]->SetPicture(StdPicture(model[std::size_t(k)]));
    }
    // The thumbnail's way of reading: samples of every tile, through the
    // steps still to be worked out, against the same samples of the model.
    PictureBox thumb(nullptr, kWhite, kBlack);
    thumb.SetWidth(37);
    thumb.SetHeight(23);
    auto sampled = [&](const StdPicture& from) {
        thumb.PaintPicture(from, 0, 0, 37, 23, 0, 0, c.w, c.h);
        return Kept(thumb);
    };
    int shifted = 0;
    for (int step = 0; step < c.steps; ++step) {
        const std::size_t d = rng() % kPanels, s = rng() % kPanels;
        PictureBox& dst = *panels[d];
        const int kind = int(rng() % 100);
        const std::string at = std::string(c.name) + " step " + std::to_string(step);
        if (kind < 4) {
            // A filled box over the whole panel, as a lift's hole is made.
            const bool white = rng() & 1;
            dst.Line(0, 0, float(c.w - 1), float(c.h - 1), BoxFill::Filled, white ? kWhite : kBlack);
            model[d].fill(white ? 0xFFFFFFFFu : kOpaque);
            continue;
        }
        if (kind < 10) {
            // Every tile shared with the other panel, as a drag puts the
            // picture back.
            ASSERT_TRUE(BitBlt(dst.hDC(), 0, 0, c.w, c.h, panels[s]->hDC(), 0, 0, SRCCOPY)) << at;
            model[d] = model[s].copy();
            continue;
        }
        const int op = int(rng() % 100) < c.copyPercent ? 0 : 1 + int(rng() % 3);
        int dx = int(rng() % 41) - 20, dy = int(rng() % 29) - 14;
        if (rng() % 4 == 0) // now and then by whole tiles and more
            dx += (int(rng() % 3) - 1) * kTileSide, dy += (int(rng() % 3) - 1) * kTileSide;
        // The whole picture moved by (dx, dy), or a block of it.
        int x = std::max(0, dx), y = std::max(0, dy);
        int w = c.w - std::abs(dx), h = c.h - std::abs(dy);
        if (w <= 0 || h <= 0)
            continue;
        if (rng() % 3 == 0) {
            const int bw = 1 + int(rng() % std::uint32_t(std::max(1, w))),
                      bh = 1 + int(rng() % std::uint32_t(std::max(1, h)));
            x += int(rng() % std::uint32_t(w - bw + 1)), y += int(rng() % std::uint32_t(h - bh + 1));
            w = bw, h = bh;
        }
        const int sx = x - dx, sy = y - dy;
        ASSERT_TRUE(BitBlt(dst.hDC(), x, y, w, h, panels[s]->hDC(), sx, sy, kEveryRop[op]))
            << at << " " << x << "," << y << " " << w << "x" << h << " from " << sx << "," << sy << " op " << op;
        ModelBlt(model[d], x, y, w, h, model[s], sx, sy, kEveryOp[op]);
        shifted += op == 0 && (dx != 0 || dy != 0);
        if (rng() % 8 == 0) {
            ASSERT_EQ(sampled(dst.Image()), sampled(StdPicture(model[d].copy()))) << at << " sampled";
        }
        if (rng() % 40 == 0) {
            ASSERT_EQ(Kept(dst), model[d]) << at;
        }
    }
    for (int k = 0; k < kPanels; ++k)
        ASSERT_EQ(Kept(*panels[std::size_t(k)]), model[std::size_t(k)]) << c.name << " panel " << k;
    // Enough of the chains are copies of copies for the test to say much.
    EXPECT_GT(shifted, c.steps / 4);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecipeChains,
                         testing::Values(
                             // Ragged last tiles; nearly all copies, so that copies of copies
                             // reach far back.
                             ChainCase{"MostlyCopies", 3 * kTileSide + 37, 2 * kTileSide + 21, 400, 26u, 90},
                             ChainCase{"MixedOperations", 2 * kTileSide + 5, 2 * kTileSide + 3, 400, 1226u, 50},
                             // One tile and less: every piece of a copy reads the same tile.
                             ChainCase{"OneTile", kTileSide - 9, kTileSide - 30, 300, 7u, 80},
                             // A single column of tiles, a single row.
                             ChainCase{"OneColumn", 61, 4 * kTileSide + 1, 300, 8u, 85},
                             ChainCase{"OneRow", 5 * kTileSide + 3, 17, 300, 9u, 85},
                             // Enough tiles for the steps to be written down on several threads.
                             ChainCase{"ManyThreads", 2200, 2000, 60, 10u, 80}),
                         [](const testing::TestParamInfo<ChainCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
