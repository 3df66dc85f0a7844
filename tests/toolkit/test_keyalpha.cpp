// SPDX-License-Identifier: MIT
// Between white-as-transparent and alpha or one bit a pixel.
#include "support/images.h"
#include "toolkit/keyalpha.h"

#include <gtest/gtest.h>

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

} // namespace
