// SPDX-License-Identifier: MIT
// Between white-as-transparent and alpha or one bit a pixel.
#include "support/images.h"
#include "toolkit/keyalpha.h"
#include "toolkit/rowbands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <vector>

using testsupport::MakeImage;

namespace {

// Widths that end mid-byte and mid-word, so that the row ends are covered.
constexpr int kWidths[] = {1, 7, 8, 9, 13, 33};

tk::Color Pattern(int x, int y)
{
    return (x * 5 + y * 3) % 4 == 0 ? tk::kWhite : tk::Color(0x102030 + x * 0x010305 + y * 0x050301);
}

TEST(KeyAlpha, TheMaskAsOneBitKeepsEveryPixel)
{
    for (const int w : kWidths) {
        SCOPED_TRACE(w);
        const QImage mask =
            MakeImage(w, 3, [](int x, int y) { return Pattern(x, y) == tk::kWhite ? tk::kWhite : tk::kBlack; });
        const QImage mono = tk::MonoMask(mask);
        EXPECT_EQ(mono.depth(), 1);
        EXPECT_TRUE(testsupport::SameImage(mono.convertToFormat(QImage::Format_RGB32), mask));
    }
}

TEST(KeyAlpha, WhiteBecomesClearAndEverythingElseOpaque)
{
    for (const int w : kWidths) {
        SCOPED_TRACE(w);
        const QImage picture = MakeImage(w, 3, Pattern);
        const QImage mask =
            MakeImage(w, 3, [](int x, int y) { return Pattern(x, y) == tk::kWhite ? tk::kWhite : tk::kBlack; });
        for (const QImage& out : {tk::WithWhiteAsAlpha(picture), tk::WithMaskAsAlpha(picture, mask)}) {
            ASSERT_EQ(out.format(), QImage::Format_ARGB32);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool white = Pattern(x, y) == tk::kWhite;
                    EXPECT_EQ(out.pixel(x, y), white ? 0x00FFFFFFu : (0xFF000000u | picture.pixel(x, y)))
                        << x << "," << y;
                }
        }
        // Back again: the keyed split of the alpha picture is the mask
        // technique's image and mask of the original.
        const tk::KeyedPicture keyed = tk::KeyedFromAlpha(tk::WithWhiteAsAlpha(picture));
        EXPECT_TRUE(testsupport::SameImage(keyed.mask, mask));
        EXPECT_TRUE(testsupport::SameImage(keyed.image, MakeImage(w, 3, [](int x, int y) {
                                               return Pattern(x, y) == tk::kWhite ? tk::kBlack : Pattern(x, y);
                                           })));
    }
}

// Pictures large enough for their rows to be shared out over the threads,
// against a plain per-pixel model, seeded.
TEST(KeyAlpha, LargePicturesMatchThePlainModel)
{
    const struct {
        int w, h;
    } sizes[] = {{1100, 1000}, {4099, 300}, {257, 5003}};
    std::mt19937 random(26);
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h);
        QImage picture(size.w, size.h, QImage::Format_RGB32), mask(size.w, size.h, QImage::Format_RGB32);
        for (int y = 0; y < size.h; ++y) {
            auto* p = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
            auto* m = reinterpret_cast<std::uint32_t*>(mask.scanLine(y));
            for (int x = 0; x < size.w; ++x) {
                const std::uint32_t r = random();
                p[x] = (r & 3) == 0 ? 0xFFFFFFFFu : 0xFF000000u | (r >> 8);
                m[x] = (r & 12) == 0 ? 0xFFFFFFFFu : 0xFF000000u | ((r >> 4) & 0x00FFFFFEu);
            }
        }
        const QImage white = tk::WithWhiteAsAlpha(picture);
        const QImage masked = tk::WithMaskAsAlpha(picture, mask);
        int wrong = 0;
        for (int y = 0; y < size.h && wrong < 5; ++y) {
            const auto* p = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
            const auto* m = reinterpret_cast<const std::uint32_t*>(mask.constScanLine(y));
            const auto* a = reinterpret_cast<const std::uint32_t*>(white.constScanLine(y));
            const auto* b = reinterpret_cast<const std::uint32_t*>(masked.constScanLine(y));
            for (int x = 0; x < size.w && wrong < 5; ++x) {
                const std::uint32_t wantWhite = (p[x] & 0xFFFFFFu) == 0xFFFFFFu ? 0x00FFFFFFu : p[x];
                const std::uint32_t wantMask = (m[x] & 0xFFFFFFu) == 0xFFFFFFu ? 0x00FFFFFFu : p[x];
                if (a[x] != wantWhite || b[x] != wantMask) {
                    ADD_FAILURE() << "at " << x << "," << y;
                    ++wrong;
                }
            }
        }
    }
}

// Every row once, in bands that follow each other, whatever the shape.
TEST(RowBands, CoverEveryRowOnce)
{
    const struct {
        int rows, width;
    } shapes[] = {{0, 100}, {1, 1}, {1, 1 << 22}, {7, 3}, {5000, 257}, {1000, 1100}, {333, 70000}, {65536, 16}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(testing::Message() << shape.rows << " rows of " << shape.width);
        std::vector<std::atomic<int>> seen(std::size_t(shape.rows));
        std::atomic<int> badBands{0};
        tk::ForEachRowBand(shape.rows, shape.width, [&](int top, int end) {
            if (top < 0 || end > shape.rows || top >= end)
                ++badBands;
            for (int y = std::max(top, 0); y < std::min(end, shape.rows); ++y)
                ++seen[std::size_t(y)];
        });
        EXPECT_EQ(badBands.load(), 0);
        for (int y = 0; y < shape.rows; ++y)
            ASSERT_EQ(seen[std::size_t(y)].load(), 1) << "row " << y;
    }
}

} // namespace
