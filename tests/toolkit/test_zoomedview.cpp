// SPDX-License-Identifier: MIT
// A reduced view against a plain per-pixel box average: any part painted
// in any order, in tiles and as one block, and after the kept blocks gave
// way to others while scrolling.
#include "support/images.h"
#include "toolkit/internal/tiledimage.h"
#include "toolkit/internal/zoomedview.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <random>
#include <string>

namespace {

using testsupport::Noise;
using testsupport::SameImage;
using tk::Storage;
using tk::TiledImage;
using tk::Zoom;
using tk::ZoomedView;

// Each screen pixel the rounded average of its block, channel by channel.
QImage Model(const QImage& picture, int d)
{
    const int w = picture.width(), h = picture.height();
    QImage out((w + d - 1) / d, (h + d - 1) / d, QImage::Format_RGB32);
    for (int oy = 0; oy < out.height(); ++oy) {
        auto* o = reinterpret_cast<std::uint32_t*>(out.scanLine(oy));
        for (int ox = 0; ox < out.width(); ++ox) {
            std::uint32_t sum[3] = {0, 0, 0}, n = 0;
            for (int y = oy * d; y < std::min(h, oy * d + d); ++y) {
                const auto* s = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
                for (int x = ox * d; x < std::min(w, ox * d + d); ++x, ++n)
                    for (int k = 0; k < 3; ++k)
                        sum[k] += (s[x] >> (16 - 8 * k)) & 0xFFu;
            }
            std::uint32_t c = 0xFF000000u;
            for (int k = 0; k < 3; ++k)
                c |= ((sum[k] + n / 2) / n) << (16 - 8 * k);
            o[ox] = c;
        }
    }
    return out;
}

class StorageScope {
public:
    explicit StorageScope(Storage s) { tk::SetStorage(s); }
    ~StorageScope() { tk::SetStorage(Storage::Tiles); }
    StorageScope(const StorageScope&) = delete;
    StorageScope& operator=(const StorageScope&) = delete;
};

} // namespace

TEST(ZoomedView, AnyPartInAnyOrderIsThePlainAverage)
{
    std::mt19937 rng(2412);
    for (const Storage storage : {Storage::Tiles, Storage::WholeRaster})
        for (const int d : {2, 4, 8}) {
            const StorageScope scope(storage);
            // Sides across several blocks of screen pixels, with part
            // blocks at the right and bottom.
            const int w = 600 + int(rng() % 700), h = 300 + int(rng() % 700);
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " at 1/" + std::to_string(d) +
                         (storage == Storage::Tiles ? " in tiles" : " in one block"));
            const QImage picture = Noise(w, h, rng());
            const TiledImage image = TiledImage::Wrap(picture);
            ASSERT_FALSE(image.IsNull());
            const QImage model = Model(picture, d);
            ZoomedView view;
            // Small parts first, each making only what it shows, then the
            // whole, which must join them up.
            for (int i = 0; i < 6; ++i) {
                const int x = int(rng() % unsigned(model.width())), y = int(rng() % unsigned(model.height()));
                const QRect r(x, y, 1 + int(rng() % unsigned(model.width() - x)),
                              1 + int(rng() % unsigned(model.height() - y)));
                SCOPED_TRACE(i);
                EXPECT_TRUE(SameImage(view.Render(image, Zoom::Over(d), r), model.copy(r)));
            }
            EXPECT_TRUE(SameImage(view.Render(image, Zoom::Over(d), model.rect()), model));
        }
}

TEST(ZoomedView, KeepsFewBlocksWhileScrollingAndRemakesThoseLetGo)
{
    // At 1/2 this takes twice the kept blocks.
    const int side = 16 * tk::kReducedSide * 2;
    QImage picture = Noise(side, side, 5);
    TiledImage image = TiledImage::Wrap(picture);
    ASSERT_FALSE(image.IsNull());
    const Zoom half = Zoom::Over(2);
    const QImage model = Model(picture, 2);
    ZoomedView view;
    const QRect first(0, 0, 300, 200);
    ASSERT_TRUE(SameImage(view.Render(image, half, first), model.copy(first)));
    for (int y = 0; y < model.height(); y += 2 * tk::kReducedSide)
        for (int x = 0; x < model.width(); x += 2 * tk::kReducedSide) {
            const QRect r(x, y, 2 * tk::kReducedSide, 2 * tk::kReducedSide);
            ASSERT_TRUE(SameImage(view.Render(image, half, r), model.copy(r)));
        }
    EXPECT_LE(view.BlocksHeld(), tk::kKeptReduced);
    EXPECT_TRUE(SameImage(view.Render(image, half, first), model.copy(first))) << "let go and made again";

    // A tile changed after it was shown is made again, and only that shows.
    const tk::ColorSurface s = image.Write(image.TileAt(130, 10), tk::Contents::Keep);
    ASSERT_NE(s.bits, nullptr);
    for (int y = 0; y < 8; ++y)
        std::fill_n(s.Row(10 + y) + (130 - tk::kTileSide), 6, 0xFF000000u);
    for (int y = 10; y < 18; ++y)
        std::fill_n(reinterpret_cast<std::uint32_t*>(picture.scanLine(y)) + 130, 6, 0xFF000000u);
    EXPECT_TRUE(SameImage(view.Render(image, half, first), Model(picture, 2).copy(first)));

    // Another zoom reuses the memory.
    const int held = view.BlocksHeld();
    view.Forget();
    const QRect quarter(100, 50, 400, 300);
    EXPECT_TRUE(SameImage(view.Render(image, Zoom::Over(4), quarter), Model(picture, 4).copy(quarter)));
    EXPECT_EQ(view.BlocksHeld(), held);
}

TEST(ZoomedView, FilledTilesShowTheirColourBesideDrawnOnes)
{
    // A fill's tiles are reduced without reading them; the drawn tile and
    // the part tiles at the edges beside them must still agree.
    TiledImage image(700, 333, 0xFF3A7BC1u);
    ASSERT_FALSE(image.IsNull());
    const QImage noise = Noise(tk::kTileSide, tk::kTileSide, 9);
    const int drawn = image.TileAt(200, 150);
    const tk::ColorSurface s = image.Write(drawn, tk::Contents::Overwrite);
    ASSERT_NE(s.bits, nullptr);
    for (int y = 0; y < s.height; ++y)
        std::copy_n(reinterpret_cast<const std::uint32_t*>(noise.constScanLine(y)), s.width, s.Row(y));
    const QImage picture = image.ToQImage().copy();
    for (const int d : {2, 8}) {
        SCOPED_TRACE(d);
        ZoomedView view;
        const QImage model = Model(picture, d);
        EXPECT_TRUE(SameImage(view.Render(image, Zoom::Over(d), model.rect()), model));
    }
}
