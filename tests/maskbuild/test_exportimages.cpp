// SPDX-License-Identifier: MIT
// The export shared by the window and the command line, against the plain
// per-pixel reading of the rule.
#include "keyrulereference.h"
#include "maskbuild/classify.h"
#include "maskbuild/exportimages.h"
#include "maskbuild/iconimages.h"
#include "maskbuild/keyedrasters.h"
#include "support/images.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace keyruletest;
using ModBitmap::ExportImage;
using ModBitmap::ExportKind;
using testsupport::ColorAt;
using testsupport::WordAt;
using tk::Color;

namespace {

KeyRule Rule(Color key, int tolerance, Reach reach, Edges edges, int edgeDistance = 48)
{
    KeyRule r;
    r.key = key;
    r.tolerance = tolerance;
    r.reach = reach;
    r.edges = edges;
    r.edgeDistance = edgeDistance;
    return r;
}

// Near the key, far from it and the key itself, in patches.
QImage Patchy(int w, int h, Color key, unsigned seed)
{
    std::mt19937 rng(seed);
    return testsupport::MakeImage(w, h, [&](int x, int y) -> Color {
        const unsigned kind = (unsigned(x / 3) * 7919u + unsigned(y / 3) * 104729u + seed) % 10u;
        if (kind < 3)
            return key;
        if (kind < 7) {
            Color c = 0;
            const int d = int(rng() % 70);
            for (int i = 0; i < 3; ++i) {
                const int k = int((key >> (8 * i)) & 0xFF);
                c |= Color(std::clamp(k + int(rng() % unsigned(2 * d + 1)) - d, 0, 255)) << (8 * i);
            }
            return c;
        }
        return rng() & 0xFFFFFF;
    });
}

// The stored word each kind writes for one pixel by the plain reading:
// the mask as 0/1, the others as ARGB words.
std::uint32_t Expected(ExportKind kind, PixelClass c, Color pixel)
{
    const bool clear = c == PixelClass::Key;
    const std::uint32_t opaque = 0xFF000000u | tk::ToStored(pixel);
    switch (kind) {
    case ExportKind::Composite: return clear ? 0xFFFFFFFFu : opaque;
    case ExportKind::Transparent: return clear ? 0x00FFFFFFu : opaque;
    case ExportKind::Mask: return clear ? 1u : 0u;
    case ExportKind::CutOut: return clear ? 0xFF000000u : opaque;
    }
    return 0;
}

struct ExportCase {
    const char* name;
    KeyRule rule;
};

void PrintTo(const ExportCase& c, std::ostream* os)
{
    *os << c.name;
}

class SharedExport : public testing::TestWithParam<ExportCase> {};

// Every kind, pixel for pixel: transparent where the rule's class is Key;
// with soft edges the transparent picture un-mixes the edge and gives each
// pixel back over the key within 1 in every channel.
TEST_P(SharedExport, EveryKindFollowsTheRule)
{
    const KeyRule& rule = GetParam().rule;
    for (const QSize size : {QSize(1, 1), QSize(9, 4), QSize(61, 47)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const QImage picture = Patchy(size.width(), size.height(), rule.key, unsigned(size.width()));
        const tk::StdPicture p(picture);
        const Reference want = ReferenceClassify(picture, rule);
        for (ExportKind kind :
             {ExportKind::Composite, ExportKind::Transparent, ExportKind::Mask, ExportKind::CutOut}) {
            SCOPED_TRACE(int(kind));
            const ModBitmap::Exported got = ExportImage(p, rule, kind);
            ASSERT_EQ(got.image.size(), size);
            EXPECT_EQ(got.counts.key, want.counts.key);
            const bool soft = kind == ExportKind::Transparent && rule.edges == Edges::Soft;
            int faults = 0;
            for (int y = 0; y < size.height() && faults < 5; ++y)
                for (int x = 0; x < size.width() && faults < 5; ++x) {
                    const PixelClass c = want.At(x, y);
                    const Color pixel = ColorAt(picture, x, y);
                    if (soft) {
                        // Composited over the key: the picture again.
                        const std::uint32_t word = WordAt(got.image, x, y);
                        const int a = int(word >> 24);
                        if (c == PixelClass::Soft) {
                            EXPECT_TRUE(a > 0 && a < 255) << x << "," << y;
                        } else {
                            EXPECT_EQ(a, c == PixelClass::Key ? 0 : 255) << x << "," << y;
                        }
                        const Color col = tk::FromStored(word);
                        for (int i = 0; i < 3; ++i) {
                            const int k = int((rule.key >> (8 * i)) & 0xFF), cc = int((col >> (8 * i)) & 0xFF);
                            const int back = (a * cc + (255 - a) * k + 127) / 255;
                            const int was = c == PixelClass::Key ? k : int((pixel >> (8 * i)) & 0xFF);
                            if (std::abs(back - was) > 1 && ++faults)
                                ADD_FAILURE()
                                    << x << "," << y << " channel " << i << ": " << back << " for " << was;
                        }
                        continue;
                    }
                    const std::uint32_t word =
                        kind == ExportKind::Mask
                            ? std::uint32_t(got.image.pixelIndex(x, y) == 1 && got.image.color(1) == 0xFFFFFFFFu)
                            : WordAt(got.image, x, y);
                    if (word != Expected(kind, c, pixel) && ++faults)
                        ADD_FAILURE() << x << "," << y << " class " << int(c) << ": " << std::hex << word;
                }
        }
    }
}

// Each kind made straight from the picture is, byte for byte and in the
// same format, the export of the three rasters the window's panels hold
// under the same rule (the soft picture with alpha has no raster form).
TEST_P(SharedExport, IsTheRastersExportOfTheSameRule)
{
    const KeyRule& rule = GetParam().rule;
    for (const QSize size : {QSize(3, 2), QSize(61, 47)}) {
        const tk::StdPicture p(Patchy(size.width(), size.height(), rule.key, 11u));
        const ModBitmap::KeyedRasters r = ModBitmap::MakeKeyedRasters(p, rule);
        for (ExportKind kind :
             {ExportKind::Composite, ExportKind::Transparent, ExportKind::Mask, ExportKind::CutOut}) {
            if (kind == ExportKind::Transparent && rule.edges == Edges::Soft)
                continue;
            const QImage want = ExportImage(r.image, r.mask, kind);
            const ModBitmap::Exported got = ExportImage(p, rule, kind);
            EXPECT_EQ(got.image.format(), want.format()) << int(kind);
            EXPECT_EQ(got.image, want) << int(kind);
            EXPECT_EQ(got.counts, r.counts) << int(kind);
        }
    }
}

// The counts without a flood, from a pass that writes nothing, are the
// classification's of the same rule made to reach everywhere.
TEST_P(SharedExport, CountsWithoutFloodAreTheClassifications)
{
    KeyRule rule = GetParam().rule;
    rule.reach = Reach::Everywhere;
    for (const QSize size : {QSize(1, 1), QSize(61, 47)}) {
        const tk::StdPicture p(Patchy(size.width(), size.height(), rule.key, 5u));
        EXPECT_EQ(ModBitmap::CountWithoutFlood(p, rule), ModBitmap::Classify(p, rule).Counts());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SharedExport,
    testing::Values(ExportCase{"Defaults", KeyRule()},
                    ExportCase{"MagentaTolerance", Rule(ModBitmap::kMagenta, 12, Reach::Everywhere, Edges::Keep)},
                    ExportCase{"WhiteSoft", Rule(tk::kWhite, 0, Reach::Everywhere, Edges::Soft)},
                    ExportCase{"MagentaSoft", Rule(ModBitmap::kMagenta, 4, Reach::Everywhere, Edges::Soft, 90)},
                    ExportCase{"BlackBorderToKey", Rule(tk::kBlack, 3, Reach::FromBorder, Edges::ToKey, 30)},
                    ExportCase{"GreyBorderSoft", Rule(0x808080, 6, Reach::FromBorder, Edges::Soft, 60)}),
    [](const testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.name); });

// With the default rule the export from the picture is the export of the
// rasters the window's panels hold: the one path the window takes.
TEST(SharedExport, DefaultsAreTheRastersExport)
{
    const QImage picture = Patchy(33, 21, tk::kWhite, 7);
    const tk::StdPicture p(picture);
    const ModBitmap::KeyedRasters r = ModBitmap::MakeKeyedRasters(p, KeyRule());
    for (ExportKind kind :
         {ExportKind::Composite, ExportKind::Transparent, ExportKind::Mask, ExportKind::CutOut}) {
        const QImage want = ExportImage(r.image, r.mask, kind);
        const QImage got = ExportImage(p, KeyRule(), kind).image;
        EXPECT_EQ(got.format(), want.format());
        EXPECT_EQ(got, want) << int(kind);
    }
}

TEST(SharedExport, EmptyPictureGivesNoImage)
{
    EXPECT_TRUE(ExportImage(tk::StdPicture(), KeyRule(), ExportKind::Transparent).image.isNull());
}

} // namespace

namespace {

// The reduction the plain way: each output pixel of the fitted block the
// area-weighted mean of every source pixel, in whole units (a source pixel
// is `ow` x `oh` of them, an output pixel W x H), rounded half up.
QImage PlainReduced(const QImage& src, int side, Color pad)
{
    const int w = src.width(), h = src.height(), longest = std::max(w, h);
    const int ow = std::max(1, (w * side + longest / 2) / longest),
              oh = std::max(1, (h * side + longest / 2) / longest);
    const int ox = (side - ow) / 2, oy = (side - oh) / 2;
    const auto overlap = [](std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
        return std::max<std::int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
    };
    return testsupport::MakeImage(side, side, [&](int X, int Y) -> Color {
        const int x = X - ox, y = Y - oy;
        if (x < 0 || y < 0 || x >= ow || y >= oh)
            return pad;
        std::int64_t sum[3] = {0, 0, 0};
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const std::int64_t weight = overlap(std::int64_t(i) * ow, std::int64_t(i + 1) * ow,
                                                    std::int64_t(x) * w, std::int64_t(x + 1) * w) *
                                            overlap(std::int64_t(j) * oh, std::int64_t(j + 1) * oh,
                                                    std::int64_t(y) * h, std::int64_t(y + 1) * h);
                const Color c = ColorAt(src, i, j);
                for (int k = 0; k < 3; ++k)
                    sum[k] += weight * ((c >> (8 * k)) & 0xFF);
            }
        const std::int64_t total = std::int64_t(w) * h;
        Color out = 0;
        for (int k = 0; k < 3; ++k)
            out |= Color((sum[k] + total / 2) / total) << (8 * k);
        return out;
    });
}

struct ReduceCase {
    int w, h, side;
};

void PrintTo(const ReduceCase& c, std::ostream* os)
{
    *os << c.w << "x" << c.h << " to " << c.side;
}

class IconReduction : public testing::TestWithParam<ReduceCase> {};

// Shrinking, growing, wide and tall pictures, against the plain model.
TEST_P(IconReduction, IsTheExactBoxAverageCentredOnThePad)
{
    const ReduceCase& c = GetParam();
    std::mt19937 rng(unsigned(c.w * 31 + c.h));
    const QImage picture = testsupport::MakeImage(c.w, c.h, [&](int, int) { return Color(rng() & 0xFFFFFF); });
    const tk::StdPicture got = ModBitmap::ReducedToSquare(tk::StdPicture(picture), c.side, ModBitmap::kMagenta);
    EXPECT_TRUE(testsupport::SameImage(got.image(), PlainReduced(picture, c.side, ModBitmap::kMagenta)));
}

INSTANTIATE_TEST_SUITE_P(Sizes, IconReduction,
                         testing::Values(ReduceCase{1, 1, 16}, ReduceCase{3, 2, 16}, ReduceCase{37, 23, 16},
                                         ReduceCase{50, 50, 24}, ReduceCase{97, 11, 32}, ReduceCase{9, 70, 48},
                                         ReduceCase{64, 64, 64}, ReduceCase{30, 20, 256}),
                         [](const testing::TestParamInfo<ReduceCase>& info) {
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h) + "to" +
                                    std::to_string(info.param.side);
                         });

// An icon of a magenta sprite sheet: every entry keyed again by the rule,
// the square's padding and the sheet's key transparent, and the entries of
// the picture as read equal to those of its panels' rasters.
TEST(IconEntries, AreReducedThenKeyedAgain)
{
    const QImage sprite = testsupport::MakeImage(64, 32, [](int x, int y) {
        return x >= 16 && x < 48 && y >= 8 && y < 24 ? Color(0x20A040) : ModBitmap::kMagenta;
    });
    const KeyRule rule = Rule(ModBitmap::kMagenta, 0, Reach::Everywhere, Edges::Keep);
    const tk::StdPicture p(sprite);
    const std::vector<int> sides = {16, 64, 24};
    const std::vector<tk::IconRasters> entries = ModBitmap::MakeIconRasters(p, rule, sides);
    ASSERT_EQ(entries.size(), sides.size());
    const ModBitmap::KeyedRasters panels = ModBitmap::MakeKeyedRasters(p, rule);
    const std::vector<tk::IconRasters> fromPanels =
        ModBitmap::MakeIconRasters(panels.image, panels.mask, rule, sides);
    for (std::size_t i = 0; i < sides.size(); ++i) {
        const int s = sides[i];
        SCOPED_TRACE(s);
        const ModBitmap::KeyedRasters want =
            ModBitmap::MakeKeyedRasters(tk::StdPicture(PlainReduced(sprite, s, ModBitmap::kMagenta)), rule);
        EXPECT_TRUE(testsupport::SameImage(entries[i].mask, want.mask));
        EXPECT_TRUE(testsupport::SameImage(entries[i].image, want.image));
        EXPECT_EQ(ColorAt(entries[i].mask, 0, 0), tk::kWhite);         // padding
        EXPECT_EQ(ColorAt(entries[i].mask, s / 2, s / 2), tk::kBlack); // the sprite
        EXPECT_EQ(ColorAt(entries[i].image, s / 2, s / 2), Color(0x20A040));
        EXPECT_TRUE(testsupport::SameImage(fromPanels[i].mask, entries[i].mask));
        EXPECT_TRUE(testsupport::SameImage(fromPanels[i].image, entries[i].image));
    }
}

} // namespace
