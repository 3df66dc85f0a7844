// SPDX-License-Identifier: MIT
// A picture read with its alpha kept (the clipboard's): ARGB32 rows handed
// on as they are decoded beside a thread of their own, and a stop from
// either side part way through them.
#include "fixtures.h"
#include "loader/loadpicture.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using tk::PictureLoadError;
using Reason = PictureLoadError::Reason;

// An 8-bit RGBA PNG of random pixels (alpha too), large enough to be
// decoded beside a thread of its own, in IDAT chunks of 4 KiB.
QByteArray RandomRgba(int w, int h, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray filtered;
    for (int y = 0; y < h; ++y) {
        filtered.append(char(random() % 5));
        for (int i = 0; i < w * 4; ++i)
            filtered.append(char(random()));
    }
    return fixtures::MakePng(std::uint32_t(w), std::uint32_t(h), 8, 6, filtered, {}, false, 4096);
}

TEST(KeepingAlpha, RowsComeOnceInOrderAndAreThePicturesWithTheirAlpha)
{
    const QByteArray png = RandomRgba(1100, 1000, 1u);
    const QImage qt = QImage::fromData(png).convertToFormat(QImage::Format_ARGB32);
    int told = 0;
    std::vector<std::uint32_t> rows;
    int next = 0;
    const QImage got = tk::LoadPictureBytesKeepingAlpha(
        png, QStringLiteral("clipboard.png"),
        [&](int w, int h) {
            ++told;
            EXPECT_EQ(w, 1100);
            EXPECT_EQ(h, 1000);
        },
        [&](int y, const std::uint32_t* row, int w) {
            EXPECT_EQ(y, next++);
            rows.insert(rows.end(), row, row + w);
        });
    EXPECT_EQ(told, 1);
    ASSERT_EQ(next, 1000);
    ASSERT_EQ(got.format(), QImage::Format_ARGB32);
    EXPECT_EQ(got, qt);
    for (int y = 0; y < got.height(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(got.constScanLine(y));
        ASSERT_TRUE(std::equal(line, line + got.width(), rows.begin() + std::ptrdiff_t(y) * got.width()))
            << "row " << y;
    }
}

TEST(KeepingAlpha, AnObserverThatStopsPartWayStopsTheDecoding)
{
    const QByteArray png = RandomRgba(1100, 1000, 2u);
    int last = -1;
    EXPECT_THROW(tk::LoadPictureBytesKeepingAlpha(png, QStringLiteral("clipboard.png"), {},
                                                  [&](int y, const std::uint32_t*, int) {
                                                      last = y;
                                                      if (y == 400)
                                                          throw std::runtime_error("stopped");
                                                  }),
                 std::runtime_error);
    EXPECT_EQ(last, 400);
    // Out of memory in the observer is the loader's out-of-memory refusal.
    try {
        tk::LoadPictureBytesKeepingAlpha(png, QStringLiteral("clipboard.png"),
                                         [](int, int) { throw std::bad_alloc(); });
        FAIL() << "read a picture whose rows found no memory";
    } catch (const PictureLoadError& e) {
        EXPECT_EQ(int(e.reason()), int(Reason::OutOfMemory));
    }
}

TEST(KeepingAlpha, DamageFoundPartWayStopsTheRowsAndIsRefused)
{
    QByteArray png = RandomRgba(1100, 1000, 3u);
    // A byte of the data about two thirds of the way in: the rows before it
    // decode, then its chunk's CRC (or the inflating) fails.
    const qsizetype at = png.size() * 2 / 3;
    png[at] = char(png[at] ^ 0x10);
    int rows = 0;
    try {
        tk::LoadPictureBytesKeepingAlpha(png, QStringLiteral("clipboard.png"), {},
                                         [&](int y, const std::uint32_t*, int) {
                                             EXPECT_EQ(y, rows);
                                             ++rows;
                                         });
        FAIL() << "read a damaged picture";
    } catch (const PictureLoadError& e) {
        EXPECT_EQ(int(e.reason()), int(Reason::Damaged));
        EXPECT_TRUE(e.detail().startsWith(QLatin1String("the file is damaged: its PNG data")))
            << e.detail().toStdString();
    }
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 1000);
}

} // namespace
