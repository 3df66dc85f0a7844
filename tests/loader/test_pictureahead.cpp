// SPDX-License-Identifier: MIT
// A picture read ahead on a thread of its own is handed over as
// LoadPicture hands it: the same picture, the same rows in order, the same
// refusal.
#include "fixtures.h"
#include "loader/pictureahead.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

QImage Noise(int w, int h, unsigned seed)
{
    // A fixed seed gives the same picture on every run. Random pixels hardly compress, so the
    // encoded PNG stays large and takes real work to decode.
    std::mt19937 random(seed);
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        // ARGB32 holds one 32-bit word a pixel. Asking for each scan line anew leaves the row
        // stride to QImage.
        auto* row = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = random();
    }
    return img;
}

// What the two observers were told during one load, so that a direct load and one read ahead can
// be compared field by field.
struct Seen {
    int w = 0, h = 0, sides = 0;
    std::vector<std::uint32_t> rows;
    int next = 0;
    bool inOrder = true;
};

// Runs one load with observers that write into `seen`. They hold it by reference, so `seen` has to
// outlive the call to `load`.
tk::StdPicture
Observed(Seen& seen,
         const std::function<tk::StdPicture(const tk::PictureSizeObserver&, const tk::PictureRowObserver&)>& load)
{
    return load(
        [&](int w, int h) {
            seen.w = w;
            seen.h = h;
            ++seen.sides;
        },
        [&](int y, const std::uint32_t* row, int w) {
            // Row 0 must come first and each next row one further. After the first row out of turn
            // `inOrder` stays false, and the short circuit stops `next` from counting on.
            seen.inOrder = seen.inOrder && y == seen.next++;
            seen.rows.insert(seen.rows.end(), row, row + w);
        });
}

TEST(PictureAhead, HandsOverWhatLoadPictureGives)
{
    QTemporaryDir dir;
    // A PNG that decodes beside a thread of its own, and a BMP.
    const QString png = fixtures::WriteFile(dir, "ahead.png", fixtures::Encode(Noise(1100, 1000, 1u), "png"));
    const QString bmp = fixtures::WriteFile(dir, "ahead.bmp", fixtures::Encode(Noise(37, 29, 2u), "bmp"));
    for (const QString& path : {png, bmp}) {
        SCOPED_TRACE(path.toStdString());
        Seen direct, ahead;
        // The direct load sets the standard; the second one reads the same path through
        // PictureAhead, with observers of the same kind.
        const tk::StdPicture want =
            Observed(direct, [&](const auto& s, const auto& r) { return tk::LoadPicture(path, s, r); });
        tk::PictureAhead reading(path);
        int waits = 0;
        const tk::StdPicture got =
            Observed(ahead, [&](const auto& s, const auto& r) { return reading.Take(s, r, [&] { ++waits; }); });
        EXPECT_EQ(got.image(), want.image());
        // The sides must be told exactly once, even though the reading starts before there is an
        // observer to tell.
        EXPECT_EQ(ahead.sides, 1);
        EXPECT_EQ(ahead.w, direct.w);
        EXPECT_EQ(ahead.h, direct.h);
        EXPECT_TRUE(ahead.inOrder);
        EXPECT_EQ(ahead.rows, direct.rows);
    }
}

TEST(PictureAhead, RefusesAsLoadPictureRefuses)
{
    QTemporaryDir dir;
    const QByteArray whole = fixtures::Encode(Noise(300, 200, 3u), "png");
    // Half the file keeps the signature and header but loses the rest of the pixel data, so the
    // refusal comes from the decoding and not from the header.
    const QString cut = fixtures::WriteFile(dir, "cut.png", whole.left(whole.size() / 2));
    const QString missing = dir.filePath(QStringLiteral("missing.png"));
    for (const QString& path : {cut, missing}) {
        QString want;
        try {
            tk::LoadPicture(path);
        } catch (const tk::PictureLoadError& e) {
            want = e.message();
        }
        // Still empty if LoadPicture didn't throw, in which case there would be no refusal to
        // compare with.
        ASSERT_FALSE(want.isEmpty());
        // Constructed outside the try block: a bad file must not make the constructor throw, only
        // Take.
        tk::PictureAhead reading(path);
        try {
            // Empty observers and an empty wait callback are passed, so Take has to manage without
            // them.
            reading.Take({}, {}, {});
            ADD_FAILURE() << "read " << path.toStdString();
        } catch (const tk::PictureLoadError& e) {
            EXPECT_EQ(e.message(), want);
        }
    }
}

TEST(PictureAhead, OneNeverTakenEndsItsReadingWhenItGoes)
{
    QTemporaryDir dir;
    const QString png = fixtures::WriteFile(dir, "ahead.png", fixtures::Encode(Noise(1100, 1000, 4u), "png"));
    {
        // Destroyed at the closing brace without a Take, possibly while the picture is still being
        // decoded.
        const tk::PictureAhead reading(png);
    }
    // The check is in getting here at all: a destructor that hung or ended the process would not.
    SUCCEED();
}

} // namespace

namespace {

// Only a PNG may start before the application; a pipe is not waited on.
TEST(PictureAhead, StartsBeforeTheApplicationOnlyForAPng)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString png = fixtures::WriteFile(dir, "a.png", fixtures::Encode(Noise(5, 4, 9u), "png"));
    // JPEG data under a .png name, so the answer has to come from the content and not from the
    // suffix.
    const QString jpeg = fixtures::WriteFile(dir, "b.png", fixtures::Encode(Noise(5, 4, 9u), "jpeg"));
    const QString pipe = dir.filePath("pipe.png");
    // Nothing ever writes to this pipe. An ordinary blocking open for reading would wait for a
    // writer and hang the test.
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    EXPECT_TRUE(tk::PictureAhead::ReadsBeforeApplication(png));
    EXPECT_FALSE(tk::PictureAhead::ReadsBeforeApplication(jpeg));
    EXPECT_FALSE(tk::PictureAhead::ReadsBeforeApplication(pipe));
    EXPECT_FALSE(tk::PictureAhead::ReadsBeforeApplication(dir.filePath("absent.png")));
    EXPECT_FALSE(tk::PictureAhead::ReadsBeforeApplication(dir.path()));
}

} // namespace
