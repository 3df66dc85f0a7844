// SPDX-License-Identifier: MIT
// The streamed PNG encode against the whole-picture one: the rows written
// into a shared picture after the stream starts, told done in steps of
// every size, must give the same file byte for byte.

#include "pngcases.h"
#include "toolkit/pngencoder.h"
#include "toolkit/pngstream.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

using pngcases::Kind;

namespace {

// How many rows are told done at a time.
enum class Steps { OneRow, Random, AllAtTheEnd };

// `picture` streamed: a copy of it scribbled over, the stream started, then
// its rows put back from the top and told done in `steps`.
QByteArray Streamed(const QImage& picture, int bands, Steps steps, std::uint32_t seed)
{
    QImage target = picture.copy();
    uchar* bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    std::memset(bits, 0xA5, std::size_t(target.sizeInBytes()));
    tk::PngStream stream(target, tk::PngBands{bands});
    std::mt19937 random(seed);
    int y = 0;
    while (y < picture.height()) {
        const int n = steps == Steps::OneRow ? 1 : int(1 + random() % 97);
        const int end = std::min(picture.height(), y + n);
        for (; y < end; ++y)
            std::memcpy(bits + y * stride, picture.constScanLine(y), std::size_t(stride));
        if (steps != Steps::AllAtTheEnd)
            stream.RowsDone(y);
    }
    return stream.Finish();
}

constexpr Kind kStreamed[] = {Kind::Rgba, Kind::Rgb, Kind::Grey, Kind::Mono, Kind::MonoWhiteFirst};

struct Size {
    int w, h;
};

TEST(PngStream, GivesTheWholeEncodesBytes)
{
    // One row, one pixel, odd widths, a row wider than 4096, and a picture
    // of many default bands, on many threads.
    constexpr Size kSizes[] = {{1, 1}, {7, 1}, {1, 9}, {63, 65}, {4097, 3}, {255, 256}, {1031, 1033}};
    std::uint32_t seed = 11;
    for (const Size s : kSizes)
        for (const Kind kind : kStreamed)
            for (const int bands : {0, 1, 2, 7, 100000})
                for (const Steps steps : {Steps::OneRow, Steps::Random, Steps::AllAtTheEnd}) {
                    SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " " << pngcases::Name(kind) << " in "
                                                    << bands << " bands, steps " << int(steps));
                    const QImage picture = pngcases::Picture(kind, s.w, s.h, ++seed);
                    ASSERT_EQ(Streamed(picture, bands, steps, seed), tk::EncodePng(picture, tk::PngBands{bands}));
                }
}

// A seeded run of sizes and band counts, so that the steps fall on and
// beside every kind of band boundary.
TEST(PngStream, SeededBandBoundaries)
{
    std::mt19937 random(2027);
    for (int i = 0; i < 40; ++i) {
        const Kind kind = kStreamed[random() % std::size(kStreamed)];
        const int w = 1 + int(random() % 700), h = 1 + int(random() % 400);
        const int bands = int(random() % 40);
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << w << "x" << h << " " << pngcases::Name(kind)
                                        << " in " << bands << " bands");
        const QImage picture = pngcases::Picture(kind, w, h, random());
        ASSERT_EQ(Streamed(picture, bands, Steps::Random, random()), tk::EncodePng(picture, tk::PngBands{bands}));
    }
}

// Rows it could not read in place are refused, not encoded stale.
TEST(PngStream, RefusesPicturesItWouldCopy)
{
    EXPECT_THROW(tk::PngStream{QImage()}, std::invalid_argument);
    const QImage premultiplied = pngcases::Picture(Kind::Premultiplied, 5, 5, 1);
    EXPECT_THROW(tk::PngStream{premultiplied}, std::invalid_argument);
    EXPECT_THROW(tk::PngStream{QImage(4, 4, QImage::Format_RGB888)}, std::invalid_argument);
}

// A stream left half way (the decode failed) stops its threads and ends.
TEST(PngStream, AStreamLeftHalfWayEnds)
{
    const QImage picture = pngcases::Picture(Kind::Rgba, 1031, 1033, 3);
    for (const int rows : {0, 1, 500, 1033}) {
        QImage target = picture.copy();
        tk::PngStream stream(target, tk::PngBands{16});
        stream.RowsDone(rows);
    }
    SUCCEED();
}

} // namespace
