// SPDX-License-Identifier: MIT
// An icon's entries made from rows as they arrive, against MakeIconRasters
// of the whole picture; and the rows keyed (classified, un-mixed) one at a
// time against the whole-picture images they stand in for.
#include "maskbuild/classify.h"
#include "maskbuild/exportimages.h"
#include "maskbuild/iconimages.h"
#include "maskbuild/iconrows.h"
#include "maskbuild/keyedrasters.h"
#include "maskbuild/softedge.h"
#include "support/images.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <random>
#include <vector>

using ModBitmap::Edges;
using ModBitmap::KeyRule;
using ModBitmap::Reach;

namespace {

// The key, colours a few steps from it and any other colour, in runs.
QImage Seeded(int w, int h, tk::Color key, std::uint32_t seed)
{
    // The rows come from raw generator output taken modulo small numbers, not from a library
    // distribution, and std::mt19937 yields the same numbers everywhere, so a seed stands for one
    // sequence of draws.
    std::mt19937 rng(seed);
    tk::Color run = key;
    return testsupport::MakeImage(w, h, [&](int, int) -> tk::Color {
        // One call in eight draws anew, so runs average about eight pixels. The draw may pick the
        // colour the run already had, which makes some runs longer.
        if (rng() % 8 == 0) {
            const unsigned step = rng() % 60;
            switch (rng() % 3) {
            case 0: run = key; break;
            // The product puts one step into all three channels. A key channel of 0 or 255 moves
            // exactly that far: white with step 5 is 0xFFFFFF ^ 0x050505 = 0xFAFAFA. Steps run
            // from 0 to 59, so they fall on both sides of the small tolerances used below, and
            // step 0 is the key again.
            case 1: run = key ^ (step * 0x010101u & 0xFFFFFFu); break;
            default: run = rng() & 0xFFFFFF;
            }
        }
        return run;
    });
}

// Reach and edge distance keep the defaults of KeyRule, so the rules made here judge pixels
// wherever they lie in the picture.
KeyRule Rule(tk::Color key, int tolerance, Edges edges)
{
    KeyRule r;
    r.key = key;
    r.tolerance = tolerance;
    r.edges = edges;
    return r;
}

// The cast needs an image with 32 bits a pixel. The pointer goes straight into the image's own
// memory, so the image has to outlive it and stay unmodified meanwhile.
const std::uint32_t* RowOf(const QImage& image, int y)
{
    return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
}

// Both sides become RGB32 first, so images stored in different formats can still be equal. Only
// the colours are judged, not the fourth byte.
bool Same(const QImage& a, const QImage& b)
{
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

struct Case {
    int w, h;
    KeyRule rule;
};

TEST(IconRows, GiveTheEntriesOfTheWholePicture)
{
    // One row, one column, odd sides, a picture smaller than the icon, and
    // a long one.
    const Case cases[] = {{1, 1, KeyRule()},
                          {300, 1, Rule(ModBitmap::kMagenta, 10, Edges::Keep)},
                          {1, 257, Rule(tk::kBlack, 20, Edges::ToKey)},
                          {37, 23, KeyRule()},
                          {301, 517, Rule(tk::kWhite, 6, Edges::Soft)},
                          {1031, 97, Rule(ModBitmap::kMagenta, 0, Edges::ToKey)}};
    const std::vector<int> sides = {16, 24, 32, 48, 64, 256};
    std::uint32_t seed = 5;
    // The seed goes up before each use, so every case gets a picture of its own, the first from
    // seed 6.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const QImage picture = Seeded(c.w, c.h, c.rule.key, ++seed);
        ModBitmap::IconRows rows(c.rule, sides);
        // The sides are told before the first row; the untold case further down shows that rows
        // without them do not count.
        rows.Sides(c.w, c.h);
        for (int y = 0; y < c.h; ++y)
            rows.Row(y, RowOf(picture, y), c.w);
        // Asserted before Finish, because the comparisons below mean something only when all c.h
        // rows were taken.
        ASSERT_TRUE(rows.Whole());
        const std::vector<tk::IconRasters> got = rows.Finish();
        const tk::StdPicture read(picture);
        const std::vector<tk::IconRasters> want = ModBitmap::MakeIconRasters(read, c.rule, sides);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(sides[i]);
            EXPECT_TRUE(Same(got[i].image, want[i].image));
            EXPECT_TRUE(Same(got[i].mask, want[i].mask));
        }
        // The mask export classifies the whole picture on its own, so its counts are an
        // independent check on those gathered row by row.
        const ModBitmap::ClassCounts counts =
            ModBitmap::ExportImage(read, c.rule, ModBitmap::ExportKind::Mask).counts;
        EXPECT_EQ(rows.Counts().key, counts.key);
        EXPECT_EQ(rows.Counts().Kept(), counts.Kept());
        EXPECT_EQ(rows.Counts().soft, counts.soft);
    }
}

// A decode that fails half way leaves the reductions waiting for rows that
// never come: they stop, and nothing waits for them.
TEST(IconRows, LeftHalfWayTheyStop)
{
    const QImage picture = Seeded(400, 300, tk::kWhite, 1);
    // No row at all, the first only, half, and all but the last: even one missing row must leave
    // the picture not whole. Each icon is destroyed at the end of its pass with rows still
    // outstanding, so a destructor that waited for them would hang the test here.
    for (const int rows : {0, 1, 150, 299}) {
        ModBitmap::IconRows icon(KeyRule(), {16, 256});
        icon.Sides(400, 300);
        for (int y = 0; y < rows; ++y)
            icon.Row(y, RowOf(picture, y), 400);
        EXPECT_FALSE(icon.Whole());
    }
}

// Rows out of order, or of another width than told, are not taken for the
// picture: the caller makes the icon from the whole picture instead.
TEST(IconRows, RowsNotAsToldAreNotWhole)
{
    const QImage picture = Seeded(40, 30, tk::kWhite, 2);
    ModBitmap::IconRows skipped(KeyRule(), {16});
    skipped.Sides(40, 30);
    // Rows 0, 2, 4 and so on up to 28: each has the right width, but the numbers skip.
    for (int y = 0; y < 30; y += 2)
        skipped.Row(y, RowOf(picture, y), 40);
    EXPECT_FALSE(skipped.Whole());
    ModBitmap::IconRows narrow(KeyRule(), {16});
    // Told 41 pixels a row and given 40. All 30 rows arrive in order, so the width alone is what
    // disqualifies them.
    narrow.Sides(41, 30);
    for (int y = 0; y < 30; ++y)
        narrow.Row(y, RowOf(picture, y), 40);
    EXPECT_FALSE(narrow.Whole());
    ModBitmap::IconRows untold(KeyRule(), {16});
    // Without a call of Sides there is nothing to measure the row against.
    untold.Row(0, RowOf(picture, 0), 40);
    EXPECT_FALSE(untold.Whole());
}

// Each row keyed alone gives the rows of the whole-picture images, and the
// rows' tally their counts, at every width around the four-pixel steps.
TEST(KeyedRows, AreTheRowsOfTheWholePictureImages)
{
    const KeyRule rules[] = {KeyRule(), Rule(ModBitmap::kMagenta, 12, Edges::ToKey),
                             Rule(tk::kBlack, 3, Edges::Soft), Rule(ModBitmap::kMagenta, 0, Edges::Soft)};
    for (const KeyRule& rule : rules)
        for (int w = 1; w <= 19; ++w) {
            SCOPED_TRACE(testing::Message() << "width " << w << ", tolerance " << rule.tolerance);
            const QImage picture = Seeded(w, 5, rule.key, std::uint32_t(w));
            const tk::StdPicture read(picture);
            const ModBitmap::KeyedRasters whole = ModBitmap::MakeKeyedRasters(read, rule);
            const QImage alpha = ModBitmap::MakeKeyedImage(read, rule, ModBitmap::KeyedImageKind::WithAlpha).image;
            const QImage mono = ModBitmap::ExportImage(read, rule, ModBitmap::ExportKind::Mask).image;
            QImage gotAlpha(w, 5, QImage::Format_ARGB32), gotCut(w, 5, QImage::Format_RGB32),
                gotMono(w, 5, QImage::Format_Mono), gotFilled(w, 5, QImage::Format_RGB32);
            // QImage compares one-bit images by the colours their bits stand for, so the
            // hand-filled image needs the export's colour table before the two can be equal.
            gotMono.setColorTable(mono.colorTable());
            // One tally for each of the four calls, adding up over the five rows. A shared one
            // would count each pixel four times.
            ModBitmap::KeyTally tally[4];
            for (int y = 0; y < 5; ++y) {
                ModBitmap::KeyImageRow(RowOf(picture, y), reinterpret_cast<std::uint32_t*>(gotAlpha.scanLine(y)),
                                       w, rule, ModBitmap::KeyedImageKind::WithAlpha, tally[0]);
                ModBitmap::KeyImageRow(RowOf(picture, y), reinterpret_cast<std::uint32_t*>(gotCut.scanLine(y)), w,
                                       rule, ModBitmap::KeyedImageKind::CutOut, tally[1]);
                ModBitmap::KeyMaskRow(RowOf(picture, y), gotMono.scanLine(y), w, rule, tally[2]);
                ModBitmap::KeyFilledRow(RowOf(picture, y), reinterpret_cast<std::uint32_t*>(gotFilled.scanLine(y)),
                                        w, rule, tally[3]);
            }
            EXPECT_EQ(gotAlpha, alpha);
            EXPECT_EQ(gotCut, whole.image);
            EXPECT_EQ(gotMono, mono);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < w; ++x) {
                    // White in the mask means transparent. The fourth byte is cut off before the
                    // comparison.
                    const bool clear = (testsupport::WordAt(whole.mask, x, y) & 0xFFFFFFu) == 0xFFFFFFu;
                    // A transparent pixel becomes the key, turned from tk::Color into the stored
                    // word. Any other keeps the picture's colour with the fourth byte set to FF.
                    const std::uint32_t want =
                        clear ? tk::ToStored(rule.key) : testsupport::WordAt(picture, x, y) | 0xFF000000u;
                    ASSERT_EQ(testsupport::WordAt(gotFilled, x, y), want) << x << "," << y;
                }
            // Soft edges: the row's classes, then each edge pixel un-mixed.
            QImage gotSoft(w, 5, QImage::Format_ARGB32);
            std::vector<ModBitmap::PixelClass> classes(static_cast<std::size_t>(w));
            ModBitmap::KeyTally softTally;
            for (int y = 0; y < 5; ++y) {
                // ClassifyRow is given the held rule, with its distances in range. Its classes are
                // the input of SoftRow, so the two calls must stay in this order for every row.
                ModBitmap::ClassifyRow(RowOf(picture, y), classes.data(), w, rule.Held(), softTally);
                ModBitmap::SoftRow(RowOf(picture, y), classes.data(),
                                   reinterpret_cast<std::uint32_t*>(gotSoft.scanLine(y)), w, rule.key);
            }
            const ModBitmap::Exported soft =
                ModBitmap::ExportImage(read, rule, ModBitmap::ExportKind::Transparent);
            // The soft rows are made under every rule but compared only here, since the
            // transparent export has soft pixels to match only when the rule asks for them.
            if (rule.edges == Edges::Soft) {
                EXPECT_EQ(gotSoft, soft.image);
                // The tally covers all five rows, so the total handed over is w * 5, which is 95
                // pixels at width 19.
                const ModBitmap::ClassCounts c =
                    ModBitmap::TallyCounts(rule.Held(), softTally, std::int64_t(w) * 5);
                EXPECT_EQ(c.key, soft.counts.key);
                EXPECT_EQ(c.soft, soft.counts.soft);
                EXPECT_EQ(c.Kept(), soft.counts.Kept());
            }
            // Whichever kind of row was written, the same pixels were classified, so all four
            // tallies must give the counts of the whole picture.
            for (const ModBitmap::KeyTally& t : tally) {
                const ModBitmap::ClassCounts c = ModBitmap::TallyCounts(rule.Held(), t, std::int64_t(w) * 5);
                EXPECT_EQ(c.key, whole.counts.key);
                EXPECT_EQ(c.soft, whole.counts.soft);
                EXPECT_EQ(c.exact, whole.counts.exact);
            }
        }
}

} // namespace
