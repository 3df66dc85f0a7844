// SPDX-License-Identifier: MIT
// The program's PNG encoder: every file it writes is read back, pixel for
// pixel, by libspng and by Qt's reader, whatever the size, the colour type
// and the number of bands the rows were deflated in; its chunks and zlib
// stream are checked on their own; saving through it keeps the file whole
// or leaves none.

#include "failingnew.h"
#include "pngcases.h"
#include "toolkit/pngencoder.h"
#include "toolkit/safewrite.h"
#include "toolkit/savepicture.h"

#include <gtest/gtest.h>
#include <spng.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>
#include <random>
#include <utility>
#include <vector>

using pngcases::Kind;

namespace {

struct Decoded {
    std::vector<std::uint8_t> rgba;
    int error = 0;
};

// libspng's reading of the file, as straight RGBA 8-bit.
Decoded SpngRgba(const QByteArray& png)
{
    Decoded d;
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
    std::size_t size = 0;
    if ((d.error = spng_set_png_buffer(ctx.get(), png.constData(), std::size_t(png.size()))) ||
        (d.error = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size)))
        return d;
    d.rgba.resize(size);
    d.error = spng_decode_image(ctx.get(), d.rgba.data(), size, SPNG_FMT_RGBA8, 0);
    return d;
}

std::vector<std::uint8_t> QtRgba(const QByteArray& png)
{
    const QImage read = QImage::fromData(png, "PNG");
    if (read.isNull())
        return {};
    return pngcases::Rgba(read.convertToFormat(QImage::Format_ARGB32));
}

// What the encoder must choose for each kind: Qt's writer's colour types.
struct Header {
    int colour, depth;
};
Header Expected(Kind kind)
{
    switch (kind) {
    case Kind::Rgba:
    case Kind::Premultiplied: return {6, 8};
    case Kind::Rgb: return {2, 8};
    case Kind::Grey: return {0, 8};
    case Kind::Mono:
    case Kind::MonoWhiteFirst: return {3, 1};
    }
    return {-1, -1};
}

// The whole check of one picture written in `bands`.
void ExpectRoundTrip(const QImage& picture, Kind kind, int bands)
{
    const QByteArray png = tk::EncodePng(picture, tk::PngBands{bands});
    const pngcases::Parsed parsed = pngcases::Parse(png);
    ASSERT_TRUE(parsed.valid) << parsed.why;
    EXPECT_EQ(parsed.width, picture.width());
    EXPECT_EQ(parsed.height, picture.height());
    EXPECT_EQ(parsed.colour, Expected(kind).colour);
    EXPECT_EQ(parsed.depth, Expected(kind).depth);
    const std::vector<std::uint8_t> want = pngcases::Rgba(picture);
    const Decoded spng = SpngRgba(png);
    ASSERT_EQ(spng.error, 0) << spng_strerror(spng.error);
    EXPECT_TRUE(spng.rgba == want) << "libspng reads other pixels";
    EXPECT_TRUE(QtRgba(png) == want) << "Qt's reader reads other pixels";
}

struct Size {
    int w, h;
};

// Single pixels and rows, odd widths, the sides of tiles and of bytes on
// both sides, a row wider than 4096, and a picture large enough to be
// deflated on many threads.
constexpr Size kSizes[] = {{1, 1},   {2, 1},   {1, 2},     {7, 3},   {9, 5},    {63, 65},
                           {64, 64}, {65, 63}, {127, 129}, {257, 2}, {4097, 3}, {255, 256}};
constexpr int kBandCounts[] = {0, 1, 2, 7, 100000};

QByteArray QtEncoded(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    return buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG") ? bytes : QByteArray();
}

// The files stay as useful as Qt's writer made them: the same colour type
// and depth for each kind of picture.
TEST(PngEncoder, WritesTheColourTypesOfQtsWriter)
{
    for (const Kind kind : pngcases::kKinds) {
        SCOPED_TRACE(pngcases::Name(kind));
        const QImage picture = pngcases::Picture(kind, 13, 7, 1);
        const pngcases::Parsed qt = pngcases::Parse(QtEncoded(picture));
        const pngcases::Parsed ours = pngcases::Parse(tk::EncodePng(picture));
        ASSERT_TRUE(qt.valid && ours.valid) << qt.why << ours.why;
        EXPECT_EQ(ours.colour, qt.colour);
        EXPECT_EQ(ours.depth, qt.depth);
    }
}

TEST(PngEncoder, EveryReaderReadsThePixelsWritten)
{
    std::uint32_t seed = 1;
    for (const Size s : kSizes)
        for (const Kind kind : pngcases::kKinds)
            for (const int bands : kBandCounts) {
                SCOPED_TRACE(testing::Message()
                             << s.w << "x" << s.h << " " << pngcases::Name(kind) << " in " << bands << " bands");
                ExpectRoundTrip(pngcases::Picture(kind, s.w, s.h, ++seed), kind, bands);
            }
}

// Past a million pixels the bands are deflated on the toolkit's threads.
TEST(PngEncoder, BandsDeflatedOnManyThreadsJoinIntoOneStream)
{
    for (const Kind kind : {Kind::Rgba, Kind::Rgb, Kind::Mono})
        for (const int bands : {0, 1, 3, 64}) {
            SCOPED_TRACE(testing::Message() << pngcases::Name(kind) << " in " << bands << " bands");
            ExpectRoundTrip(pngcases::Picture(kind, 1031, 1033, 7), kind, bands);
        }
}

// A seeded run of random sizes, kinds and bands against the plain model.
TEST(PngEncoder, SeededPicturesMatchThePlainModel)
{
    std::mt19937 random(2026);
    for (int i = 0; i < 60; ++i) {
        const Kind kind = pngcases::kKinds[random() % std::size(pngcases::kKinds)];
        const int w = 1 + int(random() % 300), h = 1 + int(random() % 200);
        const int bands = int(random() % 12);
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << w << "x" << h << " " << pngcases::Name(kind)
                                        << " in " << bands << " bands");
        ExpectRoundTrip(pngcases::Picture(kind, w, h, random()), kind, bands);
    }
}

// The bytes depend on the picture alone: the window's export and the
// command line's, on any machine, are the same file.
TEST(PngEncoder, TheSamePictureGivesTheSameBytes)
{
    const QImage picture = pngcases::Picture(Kind::Rgba, 1100, 1000, 5);
    EXPECT_EQ(tk::EncodePng(picture), tk::EncodePng(picture));
    EXPECT_TRUE(tk::EncodePng(QImage()).isEmpty());
}

// Told of its progress, the encode makes the same bytes; the counts it
// tells never go back and never pass the bands, and a stop at any point
// raises PngStopped.
TEST(PngEncoder, ProgressIsToldAndAStopEndsTheEncode)
{
    const QImage picture = pngcases::Picture(Kind::Rgba, 1100, 1000, 5);
    for (const int bands : {1, 7, 64}) {
        SCOPED_TRACE(testing::Message() << bands << " bands");
        std::vector<std::pair<int, int>> told;
        const QByteArray png = tk::EncodePng(picture, tk::PngBands{bands}, [&](int done, int total) {
            told.emplace_back(done, total);
            return tk::PngGoOn::Yes;
        });
        EXPECT_EQ(png, tk::EncodePng(picture, tk::PngBands{bands}));
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.front(), std::make_pair(0, bands));
        for (std::size_t i = 1; i < told.size(); ++i) {
            EXPECT_GE(told[i].first, told[i - 1].first);
            EXPECT_LE(told[i].first, bands);
            EXPECT_EQ(told[i].second, bands);
        }
        // Stopped at the first call, nothing is deflated.
        EXPECT_THROW((void)tk::EncodePng(picture, tk::PngBands{bands}, [](int, int) { return tk::PngGoOn::Stop; }),
                     tk::PngStopped);
        // Stopped at a later call, while bands run: raised, whether or not
        // every band had finished by then. An encode done before a second
        // call is whole.
        int calls = 0;
        bool stopped = false;
        QByteArray whole;
        try {
            whole = tk::EncodePng(picture, tk::PngBands{bands},
                                  [&](int, int) { return ++calls >= 2 ? tk::PngGoOn::Stop : tk::PngGoOn::Yes; });
        } catch (const tk::PngStopped&) {
            stopped = true;
        }
        EXPECT_EQ(stopped, calls >= 2);
        if (!stopped) {
            EXPECT_EQ(whole, png);
        }
    }
}

// The resolution is kept, as Qt's writer keeps it.
TEST(PngEncoder, KeepsTheResolution)
{
    QImage picture = pngcases::Picture(Kind::Rgb, 20, 10, 3);
    picture.setDotsPerMeterX(5906);
    picture.setDotsPerMeterY(2953);
    const QImage read = QImage::fromData(tk::EncodePng(picture), "PNG");
    EXPECT_EQ(read.dotsPerMeterX(), 5906);
    EXPECT_EQ(read.dotsPerMeterY(), 2953);
}

// Filtered rows deflate about as small as libpng makes them: a filter
// chosen badly, or none at all, would make the file far larger.
TEST(PngEncoder, CompressesAsWellAsQtsWriter)
{
    // Smooth ramps with a little noise, as photographs have them.
    QImage picture(600, 400, QImage::Format_ARGB32);
    std::mt19937 random(9);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            row[x] = qRgba((x + y) / 4 + int(random() % 3), (x * 2) / 5, (y * 3) / 7 + int(random() % 2),
                           x < 300 ? 255 : (y & 0xFF));
    }
    const QByteArray qt = QtEncoded(picture);
    ASSERT_FALSE(qt.isEmpty());
    const QByteArray ours = tk::EncodePng(picture);
    EXPECT_LE(double(ours.size()), 1.05 * double(qt.size())) << "ours " << ours.size() << ", Qt's " << qt.size();
}

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(PngEncoder, SavePictureWritesItsBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.png"));
    const QImage picture = pngcases::Picture(Kind::Rgba, 33, 17, 4);
    tk::SavePicture(picture, path, "png");
    EXPECT_EQ(Read(path), tk::EncodePng(picture));
}

// A save that cannot finish names the file and the reason, and leaves the
// older file of that name as it was.
TEST(PngEncoder, AFailedSaveLeavesNoFileAndSaysWhy)
{
    QTemporaryDir dir;
    const QImage picture = pngcases::Picture(Kind::Rgb, 40, 30, 6);
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/a.png"));
    try {
        tk::SavePicture(picture, missing, "png");
        ADD_FAILURE() << "a file in a missing folder was saved";
    } catch (const tk::PictureSaveError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("a.png"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("no such file or directory")))
            << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(missing));

    const QString old = dir.filePath(QStringLiteral("old.png"));
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older bytes");
    }
    {
        // The encode's first allocation refused.
        testsupport::FailingAllocation failing(0);
        try {
            tk::SavePicture(picture, old, "png");
            ADD_FAILURE() << "saved without memory";
        } catch (const tk::PictureSaveError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("old.png"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("not enough memory"))) << e.message().toStdString();
        }
        EXPECT_TRUE(failing.Refused());
    }
    EXPECT_EQ(Read(old), QByteArray("older bytes"));

    // A full disk, for a file large enough to be deflated on many threads.
    const QImage large = pngcases::Picture(Kind::Rgba, 1100, 1000, 10);
    tk::SetWriteFault([](const QString&, qint64) { return ENOSPC; });
    try {
        tk::SavePicture(large, old, "png");
        ADD_FAILURE() << "saved onto a full disk";
    } catch (const tk::PictureSaveError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("old.png"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("no space left on device"))) << e.message().toStdString();
    }
    tk::SetWriteFault({});
    EXPECT_EQ(Read(old), QByteArray("older bytes"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.png"});

    tk::SavePicture(picture, old, "png");
    EXPECT_EQ(Read(old), tk::EncodePng(picture));
}

// Each allocation of the encode refused in turn: it says so and leaks
// nothing (the sanitizer build sees to that).
TEST(PngEncoder, EveryRefusedAllocationIsReported)
{
    const QImage picture = pngcases::Picture(Kind::Rgba, 50, 40, 8);
    for (int after = 0;; ++after) {
        testsupport::FailingAllocation failing(after);
        bool refused = false;
        try {
            (void)tk::EncodePng(picture, tk::PngBands{3});
        } catch (const std::bad_alloc&) {
            refused = true;
        }
        EXPECT_EQ(refused, failing.Refused()) << "after " << after;
        if (!failing.Refused())
            break;
    }
}

} // namespace
