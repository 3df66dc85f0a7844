// SPDX-License-Identifier: MIT
// The program's BMP encoder, which the clipboard's BMP is made with on a
// thread of its own: byte for byte the file Qt's writer makes of the same
// picture, for seeded pictures of every width's row padding, in each
// format of 16 bits a pixel or more, at any resolution; a stop between
// rows gives nothing.

#include "toolkit/bmpencoder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <cstdint>
#include <random>

namespace {

QByteArray QtBmp(const QImage& image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(QImageWriter(&buffer, "BMP").write(image));
    return buffer.data();
}

// Random words in every channel, alpha too: Qt's writer and ours must drop
// it alike.
QImage RandomPicture(std::mt19937& rng, int w, int h, QImage::Format format)
{
    QImage argb(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(argb.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = std::uint32_t(rng());
    }
    return argb.convertToFormat(format);
}

TEST(BmpEncoder, IsQtsFileByteForByte)
{
    const QImage::Format formats[] = {
        QImage::Format_RGB32,  QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
        QImage::Format_RGB888, QImage::Format_RGB16,  QImage::Format_RGBA8888,
        QImage::Format_RGBX64};
    std::mt19937 rng(20261226);
    for (const QImage::Format format : formats)
        for (int w = 1; w <= 9; ++w) { // every padding of a row, twice over
            const int h = 1 + int(rng() % 7);
            QImage image = RandomPicture(rng, w, h, format);
            const int dpm = int(1 + rng() % 12000);
            image.setDotsPerMeterX(dpm);
            image.setDotsPerMeterY(dpm + int(rng() % 50));
            SCOPED_TRACE(testing::Message() << "format " << int(format) << ", " << w << "x" << h);
            const QByteArray ours = tk::EncodeBmp(image);
            EXPECT_EQ(ours, QtBmp(image));
            // And every reader sees the picture opaque, as it was.
            QBuffer read;
            read.setData(ours);
            const QImage back = QImageReader(&read, "BMP").read();
            EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image.convertToFormat(QImage::Format_RGB32));
        }
}

TEST(BmpEncoder, ALargerPictureAtQtsDefaultResolution)
{
    std::mt19937 rng(7);
    const QImage image = RandomPicture(rng, 333, 257, QImage::Format_RGB32);
    EXPECT_EQ(tk::EncodeBmp(image), QtBmp(image));
}

TEST(BmpEncoder, GivesNothingStoppedOrForWhatItDoesNotWrite)
{
    std::mt19937 rng(3);
    const QImage image = RandomPicture(rng, 50, 300, QImage::Format_RGB32);
    int asked = 0;
    EXPECT_TRUE(tk::EncodeBmp(image, [&asked] { return ++asked == 2; }).isEmpty());
    EXPECT_EQ(asked, 2) << "the stop is heard between rows";
    EXPECT_FALSE(tk::EncodeBmp(image, [] { return false; }).isEmpty());
    EXPECT_TRUE(tk::EncodeBmp(QImage()).isEmpty());
    EXPECT_TRUE(tk::EncodeBmp(image.convertToFormat(QImage::Format_Indexed8)).isEmpty());
    EXPECT_TRUE(tk::EncodeBmp(image.convertToFormat(QImage::Format_Mono)).isEmpty());
}

} // namespace
