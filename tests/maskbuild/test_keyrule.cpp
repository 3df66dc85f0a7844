// SPDX-License-Identifier: MIT
// Keying by rule: key colour, tolerance, the border rule and the edges,
// against small pictures whose masks are known, against the plain
// per-pixel reference, and against the mask builder itself.
#include "keyrulereference.h"
#include "maskbuild/classify.h"
#include "maskbuild/keycounts.h"
#include "maskbuild/keyedrasters.h"
#include "maskbuild/keyrule.h"
#include "maskbuild/keyrulecounts.h"
#include "maskbuild/modbitmap.h"
#include "maskbuild/softedge.h"
#include "maskpanels.h"
#include "support/images.h"
#include "support/panels.h"
#include "toolkit/panel.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include <random>
#include <string>
#include <vector>

using namespace keyruletest;
using ModBitmap::ClassCounts;
using ModBitmap::KeyClasses;
using ModBitmap::KeyedRasters;
using testsupport::ColorAt;
using testsupport::Hex;
using tk::Color;
using tk::kBlack;
using tk::kWhite;

namespace {

// '#' where the mask is white (transparent), '.' where it is black.
std::vector<std::string> MaskArt(const QImage& mask)
{
    // One string for each mask row, so a failing comparison prints as a small drawing. A colour
    // that is neither black nor white turns into '?', which no expected drawing contains, and so
    // cannot pass unnoticed.
    std::vector<std::string> rows;
    for (int y = 0; y < mask.height(); ++y) {
        std::string row;
        for (int x = 0; x < mask.width(); ++x)
            row += ColorAt(mask, x, y) == kWhite ? '#' : ColorAt(mask, x, y) == kBlack ? '.' : '?';
        rows.push_back(row);
    }
    return rows;
}

// The three rasters follow the mask: inverse its opposite, image black
// where it is white and the picture's colour elsewhere.
void ExpectRastersAgree(const KeyedRasters& r, const QImage& picture)
{
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller goes on
    // with its own checks. The size is compared before any pixel is read, because the loops run
    // over the picture's sides.
    ASSERT_FALSE(r.IsNull());
    ASSERT_EQ(r.mask.size(), picture.size());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // The mask decides, and the other two rasters are measured against it. Whether the
            // mask itself is right is left to the callers.
            const bool clear = ColorAt(r.mask, x, y) == kWhite;
            ASSERT_EQ(ColorAt(r.inverse, x, y), clear ? kBlack : kWhite) << x << "," << y;
            ASSERT_EQ(ColorAt(r.image, x, y), clear ? kBlack : ColorAt(picture, x, y)) << x << "," << y;
            // The fourth byte must be FF even where the image is black, so a transparent pixel is
            // a black word and not a zero one.
            ASSERT_EQ(testsupport::WordAt(r.image, x, y) >> 24, 0xFFu);
        }
}

// The values go in unchecked, so a test can build a rule that is out of range, such as tolerance
// -5, and see what Held makes of it.
KeyRule Rule(Color key, int tolerance, Reach reach = Reach::Everywhere, Edges edges = Edges::Keep,
             int edgeDistance = ModBitmap::kDefaultEdgeDistance)
{
    KeyRule r;
    r.key = key;
    r.tolerance = tolerance;
    r.reach = reach;
    r.edges = edges;
    r.edgeDistance = edgeDistance;
    return r;
}

// ---------------------------------------------------------------------------
// The rule itself and its text

TEST(KeyRule, DefaultsAreExactWhiteEverywhereEdgesKept)
{
    const KeyRule r;
    EXPECT_EQ(r.key, kWhite);
    EXPECT_EQ(r.tolerance, 0);
    EXPECT_EQ(r.reach, Reach::Everywhere);
    EXPECT_EQ(r.edges, Edges::Keep);
    EXPECT_EQ(r.edgeDistance, 48);
    // A rule is exact when nothing but pixels of the very key colour can turn transparent. Each
    // line below changes one thing: a tolerance, the border rule or edges turned to key each end
    // that.
    EXPECT_TRUE(r.IsExactKey());
    EXPECT_FALSE(Rule(kWhite, 1).IsExactKey());
    EXPECT_FALSE(Rule(kWhite, 0, Reach::FromBorder).IsExactKey());
    EXPECT_FALSE(Rule(kWhite, 0, Reach::Everywhere, Edges::ToKey).IsExactKey());
    // With edge distance 0 no colour is both off the key and within the band, so ToKey has nothing
    // to turn.
    EXPECT_TRUE(Rule(kWhite, 0, Reach::Everywhere, Edges::ToKey, 0).IsExactKey()); // no edge band
    EXPECT_TRUE(Rule(kWhite, 0, Reach::Everywhere, Edges::Soft).IsExactKey());     // soft is opaque there
}

TEST(KeyRule, HeldKeepsDistancesInRangeAndTheKeyTo24Bits)
{
    // Every field is off at once: the key carries a fourth byte AB, which is dropped, -5 rises to
    // 0 and 999 falls to 255.
    const KeyRule r = Rule(0xAB123456, -5, Reach::Everywhere, Edges::Keep, 999).Held();
    EXPECT_EQ(r.key, 0x123456u);
    EXPECT_EQ(r.tolerance, 0);
    EXPECT_EQ(r.edgeDistance, 255);
    EXPECT_EQ(Rule(kWhite, 300).Held().tolerance, 255);
}

// One rule and the status text it must give, written in UTF-8.
struct TextCase {
    KeyRule rule;
    const char* text;
};

// GoogleTest calls this to describe the parameter in its output; without it the struct would be
// shown as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.text;
}

class KeyRuleText : public testing::TestWithParam<TextCase> {};

TEST_P(KeyRuleText, StatusBarSaysTheRule)
{
    // The literals hold umlauts and the plus-minus sign, so they are decoded as UTF-8 before they
    // are compared.
    EXPECT_EQ(ModBitmap::StatusText(GetParam().rule), QString::fromUtf8(GetParam().text));
}

// Together the rows cover the named colours, a colour written as hex, and the two optional parts,
// reach and edges, alone and then together in that order. White at tolerance 0 still shows its ±0.
INSTANTIATE_TEST_SUITE_P(Rules, KeyRuleText,
                         testing::Values(TextCase{KeyRule(), "Schlüssel: Weiß ±0"},
                                         TextCase{Rule(ModBitmap::kMagenta, 8), "Schlüssel: Magenta ±8"},
                                         TextCase{Rule(kBlack, 255), "Schlüssel: Schwarz ±255"},
                                         // 0x00BBGGRR 0x563412 is red 12, green 34, blue 56.
                                         TextCase{Rule(0x563412, 3), "Schlüssel: #123456 ±3"},
                                         TextCase{Rule(0x0000FF, 0), "Schlüssel: #FF0000 ±0"},
                                         TextCase{Rule(kWhite, 16, Reach::FromBorder),
                                                  "Schlüssel: Weiß ±16, nur vom Rand her"},
                                         TextCase{Rule(kWhite, 0, Reach::Everywhere, Edges::ToKey),
                                                  "Schlüssel: Weiß ±0, Ränder zur Schlüsselfarbe"},
                                         TextCase{Rule(kWhite, 4, Reach::FromBorder, Edges::Soft),
                                                  "Schlüssel: Weiß ±4, nur vom Rand her, Ränder weich"}));

// ---------------------------------------------------------------------------
// Small pictures whose masks are known

struct MaskCase {
    // Becomes part of the test's name, so it must be unique within the list and made of letters
    // and digits only.
    const char* name;
    // One letter for each pixel, turned into an image by Drawn. The strings of one picture are all
    // the same length, as are those of its mask.
    std::vector<std::string> picture;
    KeyRule rule;
    std::vector<std::string> mask; // '#' transparent
    ClassCounts counts;            // pixels, key, soft, enclosedKey, enclosedEdge (exact, withinEdge unchecked)
};

void PrintTo(const MaskCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyRuleMasks : public testing::TestWithParam<MaskCase> {};

TEST_P(KeyRuleMasks, MaskIsTheExpectedOne)
{
    // The same picture goes through two routes, the rasters made directly from the rule and the
    // classes made by Classify. Both must report the expected counts, so a fault in one route
    // alone shows.
    const MaskCase& c = GetParam();
    const QImage picture = Drawn(c.picture);
    const tk::StdPicture p(picture);
    const KeyedRasters r = ModBitmap::MakeKeyedRasters(p, c.rule);
    EXPECT_EQ(MaskArt(r.mask), c.mask);
    ExpectRastersAgree(r, picture);
    const KeyClasses classes = ModBitmap::Classify(p, c.rule);
    // Asserted, since the counts of null classes would only add confusing failures below.
    ASSERT_FALSE(classes.IsNull());
    for (const ClassCounts& got : {classes.Counts(), r.counts}) {
        EXPECT_EQ(got.pixels, c.counts.pixels);
        EXPECT_EQ(got.key, c.counts.key);
        EXPECT_EQ(got.soft, c.counts.soft);
        EXPECT_EQ(got.enclosedKey, c.counts.enclosedKey);
        // Enclosed edges are compared only under the border rule, where an edge pixel can be
        // walled in. For the other cases the table's value is not looked at.
        if (c.rule.reach == Reach::FromBorder) {
            EXPECT_EQ(got.enclosedEdge, c.counts.enclosedEdge);
        }
    }
}

// A ring of near-white fringe (w 7, v 15, g 23 below white) round a red core.
const std::vector<std::string> kFringe = {
    "WWWWWWW", //
    "WgggggW", //
    "WgvvvgW", //
    "WgvRwgW", //
    "WgvvvgW", //
    "WgggggW", //
    "WWWWWWW",
};

// A black sprite with two white eyes on white, the eyes ringed by grey.
const std::vector<std::string> kSprite = {
    "WWWWWWWWW", //
    "WKKKKKKKW", //
    "WKgWKWgKW", //
    "WKKKKKKKW", //
    "WWWWWWWWW",
};

// The counts follow from the drawings. The fringe has 49 pixels: 24 white on the rim, 16 g, 7 v,
// one w and one red. Tolerance 8 adds the w, giving 25; 16 adds the v too, giving 32; 24 adds the
// g, giving 48. The sprite has 45 pixels: 24 white on the rim, two white eyes and two greys, so 26
// with the eyes, 28 with the greys as well, and 24 when only the rim is reached.
INSTANTIATE_TEST_SUITE_P(Pictures, KeyRuleMasks,
                         testing::Values(MaskCase{"MagentaSheet",
                                                  {"MMMMMM", //
                                                   "MRRMWM", //
                                                   "MRRMWM", //
                                                   "MMMMmM"},
                                                  Rule(ModBitmap::kMagenta, 0),
                                                  {"######", //
                                                   "#..#.#", //
                                                   "#..#.#", //
                                                   "####.#"},
                                                  {24, 17, 0, 0, 0}},
                                         MaskCase{"MagentaSheetWithTolerance",
                                                  {"MMMMMM", //
                                                   "MRRMWM", //
                                                   "MRRMWM", //
                                                   "MMMMmM"},
                                                  Rule(ModBitmap::kMagenta, 7),
                                                  {"######", //
                                                   "#..#.#", //
                                                   "#..#.#", //
                                                   "######"},
                                                  {24, 18, 0, 0, 0}},
                                         MaskCase{"FringeTolerance0",
                                                  kFringe,
                                                  Rule(kWhite, 0),
                                                  {"#######", //
                                                   "#.....#", //
                                                   "#.....#", //
                                                   "#.....#", //
                                                   "#.....#", //
                                                   "#.....#", //
                                                   "#######"},
                                                  {49, 24, 0, 0, 0}},
                                         MaskCase{"FringeTolerance8",
                                                  kFringe,
                                                  Rule(kWhite, 8),
                                                  {"#######", //
                                                   "#.....#", //
                                                   "#.....#", //
                                                   "#...#.#", //
                                                   "#.....#", //
                                                   "#.....#", //
                                                   "#######"},
                                                  {49, 25, 0, 0, 0}},
                                         MaskCase{"FringeTolerance16",
                                                  kFringe,
                                                  Rule(kWhite, 16),
                                                  {"#######", //
                                                   "#.....#", //
                                                   "#.###.#", //
                                                   "#.#.#.#", //
                                                   "#.###.#", //
                                                   "#.....#", //
                                                   "#######"},
                                                  {49, 32, 0, 0, 0}},
                                         // The w pixel beside the core is walled in by v and g at 8; at 16
                                         // the v ring is key but walled in by g.
                                         MaskCase{"FringeTolerance8FromBorder",
                                                  kFringe,
                                                  Rule(kWhite, 8, Reach::FromBorder),
                                                  {"#######", //
                                                   "#.....#", //
                                                   "#.....#", //
                                                   "#.....#", //
                                                   "#.....#", //
                                                   "#.....#", //
                                                   "#######"},
                                                  {49, 24, 0, 1, 0}},
                                         MaskCase{"FringeTolerance16FromBorder",
                                                  kFringe,
                                                  Rule(kWhite, 16, Reach::FromBorder),
                                                  {"#######", //
                                                   "#.....#", //
                                                   "#.....#", //
                                                   "#.....#", //
                                                   "#.....#", //
                                                   "#.....#", //
                                                   "#######"},
                                                  {49, 24, 0, 8, 0}},
                                         MaskCase{"FringeTolerance24FromBorder",
                                                  kFringe,
                                                  Rule(kWhite, 24, Reach::FromBorder),
                                                  {"#######", //
                                                   "#######", //
                                                   "#######", //
                                                   "###.###", //
                                                   "#######", //
                                                   "#######", //
                                                   "#######"},
                                                  {49, 48, 0, 0, 0}},
                                         MaskCase{"FringeEdgesToKey",
                                                  kFringe,
                                                  Rule(kWhite, 0, Reach::Everywhere, Edges::ToKey),
                                                  {"#######", //
                                                   "#######", //
                                                   "#######", //
                                                   "###.###", //
                                                   "#######", //
                                                   "#######", //
                                                   "#######"},
                                                  {49, 48, 0, 0, 0}},
                                         MaskCase{"FringeEdgesSoft",
                                                  kFringe,
                                                  Rule(kWhite, 0, Reach::Everywhere, Edges::Soft),
                                                  {"#######", //
                                                   "#.....#", //
                                                   "#.....#", //
                                                   "#.....#", //
                                                   "#.....#", //
                                                   "#.....#", //
                                                   "#######"},
                                                  {49, 24, 24, 0, 0}},
                                         MaskCase{"FringeEdgesNarrowerThanTolerance",
                                                  kFringe,
                                                  Rule(kWhite, 16, Reach::Everywhere, Edges::ToKey, 10),
                                                  {"#######", //
                                                   "#.....#", //
                                                   "#.###.#", //
                                                   "#.#.#.#", //
                                                   "#.###.#", //
                                                   "#.....#", //
                                                   "#######"},
                                                  {49, 32, 0, 0, 0}},
                                         MaskCase{"SpriteEyesEverywhere",
                                                  kSprite,
                                                  Rule(kWhite, 0),
                                                  {"#########", //
                                                   "#.......#", //
                                                   "#..#.#..#", //
                                                   "#.......#", //
                                                   "#########"},
                                                  {45, 26, 0, 0, 0}},
                                         MaskCase{"SpriteEyesFromBorder",
                                                  kSprite,
                                                  Rule(kWhite, 0, Reach::FromBorder),
                                                  {"#########", //
                                                   "#.......#", //
                                                   "#.......#", //
                                                   "#.......#", //
                                                   "#########"},
                                                  {45, 24, 0, 2, 0}},
                                         // The grey beside each eye is edge, but of the walled-in eye: it
                                         // stays with it.
                                         MaskCase{"SpriteEyeEdgesFromBorder",
                                                  kSprite,
                                                  Rule(kWhite, 0, Reach::FromBorder, Edges::ToKey),
                                                  {"#########", //
                                                   "#.......#", //
                                                   "#.......#", //
                                                   "#.......#", //
                                                   "#########"},
                                                  {45, 24, 0, 2, 2}},
                                         MaskCase{"SpriteEyeEdgesEverywhere",
                                                  kSprite,
                                                  Rule(kWhite, 0, Reach::Everywhere, Edges::ToKey),
                                                  {"#########", //
                                                   "#.......#", //
                                                   "#.##.##.#", //
                                                   "#.......#", //
                                                   "#########"},
                                                  {45, 28, 0, 0, 0}},
                                         // A pale outline from the border to an eye does not open the eye.
                                         MaskCase{"EdgesDoNotJoinKeyToKey",
                                                  {"WWWWWWW", //
                                                   "WKKgKKW", //
                                                   "WKKgKKW", //
                                                   "WKKWKKW", //
                                                   "WKKKKKW", //
                                                   "WWWWWWW"},
                                                  Rule(kWhite, 0, Reach::FromBorder, Edges::ToKey),
                                                  {"#######", //
                                                   "#..#..#", //
                                                   "#..#..#", //
                                                   "#.....#", //
                                                   "#.....#", //
                                                   "#######"},
                                                  {42, 24, 0, 1, 0}}),
                         [](const testing::TestParamInfo<MaskCase>& info) {
                             // The case's own name replaces the running index GoogleTest would
                             // use, so a failure says which picture it was.
                             return std::string(info.param.name);
                         });

// The counts of the tolerance window on the fringe: at 16 the v ring and
// the w pixel go, at 16 from the border they stay walled in by g.
TEST(KeyRuleCounts, ToleranceWindowCountsOnTheFringe)
{
    const tk::StdPicture p(Drawn(kFringe));
    using C = ModBitmap::KeyRuleCounts;
    // pixels, transparent, kept, newly, enclosed, soft
    EXPECT_EQ(ModBitmap::CountKeyRule(p, Rule(kWhite, 0)), (C{49, 24, 25, 0, 0, 0}));
    // The v ring and the w are 8 pixels, so 24 becomes 32, and all 8 are new against tolerance 0.
    EXPECT_EQ(ModBitmap::CountKeyRule(p, Rule(kWhite, 16)), (C{49, 32, 17, 8, 0, 0}));
    // The same 8 pixels are within tolerance but cannot be reached from the border. They count as
    // enclosed and stay kept, so nothing is new.
    EXPECT_EQ(ModBitmap::CountKeyRule(p, Rule(kWhite, 16, Reach::FromBorder)), (C{49, 24, 25, 0, 8, 0}));
    // At 24 the g ring is key as well and links the inner ring to the border. All but the red core
    // go: 48, of which 24 are new.
    EXPECT_EQ(ModBitmap::CountKeyRule(p, Rule(kWhite, 24, Reach::FromBorder)), (C{49, 48, 1, 24, 0, 0}));
    // Only the w is new key at 8. The 16 g and 7 v remain as soft edges, 23 in all, and count
    // among the 24 kept together with the red core.
    EXPECT_EQ(ModBitmap::CountKeyRule(p, Rule(kWhite, 8, Reach::Everywhere, Edges::Soft)),
              (C{49, 25, 24, 1, 0, 23}));
    // With edges turned into key, the tolerance moves pixels between key
    // and edge only: nothing new.
    EXPECT_EQ(ModBitmap::CountKeyRule(p, Rule(kWhite, 16, Reach::Everywhere, Edges::ToKey)),
              (C{49, 48, 1, 0, 0, 0}));
}

// From the border, edges lead only to edges: a pale pixel between two edge
// pixels that a larger tolerance makes key is reached through edges alone,
// so it is walled in, and the edge beyond it with it. Raising the tolerance
// then makes fewer pixels transparent, and none newly.
TEST(KeyRuleCounts, ALargerToleranceCanWallInEdgesBehindKey)
{
    // A single column of pale pixels, g, w, g, hangs from the white top row between black walls.
    // The g are 23 from white and the w is 7, so the w is an edge at tolerance 0 and key at 10.
    const tk::StdPicture p(Drawn({"WWWWW", //
                                  "KKgKK", //
                                  "KKwKK", //
                                  "KKgKK", //
                                  "KKKKK"}));
    using C = ModBitmap::KeyRuleCounts;
    // At 0 all three pale pixels are edges, each reached through the one above: 5 white and 3
    // turned edges make 8 transparent.
    const KeyRule atZero = Rule(kWhite, 0, Reach::FromBorder, Edges::ToKey);
    // At 10 the w is key, and the g above it does not lead on to key. That leaves 5 white and the
    // upper g, 6 in all, with one enclosed key pixel.
    const KeyRule atTen = Rule(kWhite, 10, Reach::FromBorder, Edges::ToKey);
    EXPECT_EQ(ModBitmap::CountKeyRule(p, atZero), (C{25, 8, 17, 0, 0, 0}));
    EXPECT_EQ(ModBitmap::CountKeyRule(p, atTen), (C{25, 6, 19, 0, 1, 0}));
    const KeyClasses classes = ModBitmap::Classify(p, atTen);
    // Down the column: the upper g touches the white row and turns to key, the w below it is
    // walled in, and the lower g can be reached only through that w, so it stays with it.
    EXPECT_EQ(classes.At(2, 1), PixelClass::Key);
    EXPECT_EQ(classes.At(2, 2), PixelClass::EnclosedKey);
    EXPECT_EQ(classes.At(2, 3), PixelClass::EnclosedEdge);
}

// ---------------------------------------------------------------------------
// An anti-aliased disc with each treatment of its edges

struct DiscCase {
    // Names the test in the output, so letters and digits only.
    const char* name;
    Color key;
    Edges edges;
};

void PrintTo(const DiscCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyRuleDisc : public testing::TestWithParam<DiscCase> {};

TEST_P(KeyRuleDisc, EdgesAreKeptTurnedOrSoftened)
{
    // One drawn disc is judged by where each pixel lies: well outside the circle, well inside it,
    // or on the rim, where the treatment of the edges makes the difference.
    const DiscCase& c = GetParam();
    constexpr int kSide = 40;
    // The radius is no whole number, so the circle cuts pixels at many different shares. With the
    // centre at 20 it leaves more than 7 pixels of plain paper on each side.
    constexpr double kRadius = 12.3;
    const Color ink = 0x402010;
    const QImage picture = AntiAliasedDisc(kSide, kRadius, ink, c.key);
    const tk::StdPicture p(picture);
    // At tolerance 0 only the untouched paper is key by itself, so whatever clears on the rim does
    // so through the edge rule.
    const KeyRule rule = Rule(c.key, 0, Reach::Everywhere, c.edges);
    const KeyedRasters r = ModBitmap::MakeKeyedRasters(p, rule);
    ExpectRastersAgree(r, picture);
    int rim = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const Color s = ColorAt(picture, x, y);
            const bool clear = ColorAt(r.mask, x, y) == kWhite;
            // Measured from the middle of the pixel to the middle of the picture, hence the added
            // half.
            const double dx = x + 0.5 - kSide / 2.0, dy = y + 0.5 - kSide / 2.0;
            const double from = std::sqrt(dx * dx + dy * dy);
            // A pixel's corner is at most about 0.71 from its middle, so a pixel whose middle is
            // more than 1 off the circle is not cut by it. Between the two limits lies the rim.
            if (from > kRadius + 1) {
                EXPECT_TRUE(clear) << x << "," << y; // the paper, untouched
            } else if (from < kRadius - 1) {
                EXPECT_FALSE(clear) << x << "," << y; // the ink
            } else if (s != c.key) {
                // Rim pixels that came out as pure key are left out, since they are cleared under
                // each of the treatments.
                ++rim;
                // Only a rim pixel mostly paper is near enough the key to be edge.
                const bool edge = Distance(s, c.key) <= 48;
                // An edge pixel clears only under ToKey. Under Keep and Soft the mask stays black
                // there, and a rim pixel farther than 48 from the key is kept under all three.
                EXPECT_EQ(clear, edge && c.edges == Edges::ToKey) << x << "," << y;
            }
        }
    // Makes sure the loop met a real rim; a disc drawn without mixed pixels would pass the checks
    // above without testing anything.
    EXPECT_GT(rim, 40);
    if (c.edges != Edges::Soft)
        return;
    // Soft: opaque in the panels, and the export composites back over the key.
    const KeyClasses classes = ModBitmap::Classify(p, rule);
    // Likewise for the soft pixels, whose branch in the switch below would otherwise never run.
    EXPECT_GT(classes.Counts().soft, 10);
    const QImage soft = ModBitmap::SoftCutOut(p, classes, c.key);
    ASSERT_EQ(soft.format(), QImage::Format_ARGB32);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // The stored word holds alpha in its top byte. The colour goes through FromStored,
            // because tk::Color has red in the lowest byte.
            const std::uint32_t word = testsupport::WordAt(soft, x, y);
            const int alpha = int(word >> 24);
            const Color s = ColorAt(picture, x, y), col = tk::FromStored(word);
            switch (classes.At(x, y)) {
            case PixelClass::Key:
                // A key pixel is fully transparent yet still carries the key in its colour bytes,
                // not black.
                EXPECT_EQ(alpha, 0);
                EXPECT_EQ(col, c.key);
                break;
            case PixelClass::Soft:
                // Alpha 0 would make the pixel key and 255 would leave it opaque, so a soft pixel
                // has to lie strictly between.
                EXPECT_GT(alpha, 0);
                EXPECT_LT(alpha, 255);
                for (int i = 0; i < 3; ++i) {
                    const int cc = int((col >> (8 * i)) & 0xFF), k = int((c.key >> (8 * i)) & 0xFF);
                    // The usual blend over the key, with 127 added before the division to round to
                    // nearest. With alpha 127, c 0 and k 255 it is (0 + 128 * 255 + 127) / 255 =
                    // 128.
                    const int back = (alpha * cc + (255 - alpha) * k + 127) / 255;
                    // Alpha and colour are both rounded to 8 bits, so the blend may miss the
                    // source by one step in a channel, but not by more.
                    EXPECT_LE(std::abs(back - int((s >> (8 * i)) & 0xFF)), 1) << x << "," << y;
                }
                break;
            default:
                // Everything else goes out opaque with its own colour, including rim pixels too
                // far from the key to be edges.
                EXPECT_EQ(alpha, 255);
                EXPECT_EQ(col, s);
                break;
            }
        }
}

// Each treatment runs on white and on magenta. Against magenta the channels of the key lie at
// opposite ends, so the mixing goes down in some channels and can go up in another.
INSTANTIATE_TEST_SUITE_P(Edges, KeyRuleDisc,
                         testing::Values(DiscCase{"WhiteKeep", kWhite, Edges::Keep},
                                         DiscCase{"WhiteToKey", kWhite, Edges::ToKey},
                                         DiscCase{"WhiteSoft", kWhite, Edges::Soft},
                                         DiscCase{"MagentaKeep", ModBitmap::kMagenta, Edges::Keep},
                                         DiscCase{"MagentaToKey", ModBitmap::kMagenta, Edges::ToKey},
                                         DiscCase{"MagentaSoft", ModBitmap::kMagenta, Edges::Soft}),
                         [](const testing::TestParamInfo<DiscCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// The default rule is the mask builder's, pixel for pixel

// White, near-white (every channel at least f0) and any colour.
QImage RandomPicture(int w, int h, unsigned seed)
{
    // A fixed seed repeats the same picture from run to run. The standard does not fix how its
    // distributions turn numbers into results, though, so the expected values are computed from
    // the picture rather than written down.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::uint32_t> colour(0, 0xFFFFFF), low(0, 0x0F0F0F);
    std::uniform_int_distribution<int> percent(0, 99);
    return testsupport::MakeImage(w, h, [&](int, int) -> Color {
        const int p = percent(rng);
        // About 30 percent white, 30 percent near-white and 40 percent any colour. The OR sets the
        // upper half of each channel's byte, so near-white stays at f0 or above whatever low
        // returns. Such pixels must be kept by the exact rule, however close they come.
        return p < 30 ? kWhite : p < 60 ? (0xF0F0F0 | low(rng)) : colour(rng);
    });
}

struct SizeCase {
    int w, h;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.w << " x " << c.h;
}

class KeyRuleDefault : public testing::TestWithParam<SizeCase> {};

TEST_P(KeyRuleDefault, EqualsMakeMaskPixelForPixel)
{
    const SizeCase c = GetParam();
    // The seed depends on the sides, so each size gets other pixels: 3 x 2 uses 11 + 21 + 2 = 34.
    const QImage picture = RandomPicture(c.w, c.h, 11u + unsigned(c.w) * 7u + unsigned(c.h));
    masktest::MaskPanels panels;
    panels.Load(picture);
    // The panels have to be loaded before the run fills the mask, inverse and image panels, which
    // are the expected values from here on.
    panels.Run();
    // The rasters are made from what the source panel holds, so both sides start from the same
    // pixels.
    const tk::StdPicture source = panels.source.Image();
    const KeyedRasters r = ModBitmap::MakeKeyedRasters(source, KeyRule());
    ASSERT_FALSE(r.IsNull());
    EXPECT_TRUE(testsupport::SameImage(r.mask, testsupport::Kept(panels.mask)));
    EXPECT_TRUE(testsupport::SameImage(r.inverse, testsupport::Kept(panels.inverse)));
    EXPECT_TRUE(testsupport::SameImage(r.image, testsupport::Kept(panels.image)));
    // The stored words too, fourth byte included.
    const QImage image = testsupport::Kept(panels.image);
    // Compared row by row over the w * 4 bytes of pixels only. A plain comparison of colours could
    // overlook a different fourth byte.
    for (int y = 0; y < c.h; ++y)
        ASSERT_EQ(std::memcmp(r.image.constScanLine(y), image.constScanLine(y), std::size_t(c.w) * 4), 0) << y;
    // Counting the key pixels in the source panel must agree with the count made along with the
    // rasters.
    EXPECT_EQ(r.counts.key, ModBitmap::CountKeyPixels(panels.source, kWhite).key);
    // Soft edges are opaque in the panels: the same panels.
    const KeyedRasters soft = ModBitmap::MakeKeyedRasters(source, Rule(kWhite, 0, Reach::Everywhere, Edges::Soft));
    // Under Soft, near-white pixels are edges, but they stay opaque in the mask and keep their
    // colour in the image, so the result equals the default rule's.
    EXPECT_TRUE(testsupport::SameImage(soft.mask, testsupport::Kept(panels.mask)));
    EXPECT_TRUE(testsupport::SameImage(soft.image, testsupport::Kept(panels.image)));
    // Through the classes as well (the path the border rule takes).
    KeyedRasters viaClasses;
    // This overload takes ready classes in place of a rule and fills the rasters handed in, here
    // starting from empty ones.
    ModBitmap::MakeKeyedRasters(source, ModBitmap::Classify(source, KeyRule()), viaClasses);
    EXPECT_TRUE(testsupport::SameImage(viaClasses.mask, r.mask));
    EXPECT_TRUE(testsupport::SameImage(viaClasses.image, r.image));
}

// Odd sides, sides across tiles, and one large enough for the threads.
INSTANTIATE_TEST_SUITE_P(Sizes, KeyRuleDefault,
                         testing::Values(SizeCase{1, 1}, SizeCase{3, 2}, SizeCase{97, 61}, SizeCase{130, 257},
                                         SizeCase{1100, 1000}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                             // Gives names such as 97x61. The text of PrintTo has spaces, which a
                             // test name may not contain.
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

// ---------------------------------------------------------------------------
// The fast passes against the plain reference on random pictures

// Patches of colour near the key (distances 0..80 from it) and far from
// it, so that key regions join, wall each other in and touch the border.
QImage PatchyPicture(int w, int h, Color key, unsigned seed)
{
    // Everything is drawn from one generator, so the order of the draws is part of the picture:
    // first the kinds of all blocks, then the pixels.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> near(0, 80), percent(0, 99);
    std::uniform_int_distribution<std::uint32_t> colour(0, 0xFFFFFF);
    const auto nearKey = [&] {
        Color c = 0;
        // Draws the widest step first and then an offset within it for each channel. Small
        // distances thus turn up more often than if each channel were drawn straight from 80
        // either way.
        const int d = near(rng);
        for (int i = 0; i < 3; ++i) {
            const int k = int((key >> (8 * i)) & 0xFF);
            const int off = std::uniform_int_distribution<int>(-d, d)(rng);
            // The clamp keeps each channel in its byte. Without it an offset could spill into the
            // next channel; with a white key, every upward step ends at 255 again, so channels
            // equal to the key are common.
            c |= Color(std::clamp(k + off, 0, 255)) << (8 * i);
        }
        return c;
    };
    // Blocks of 3 x 3 share a kind, pixels within vary.
    const int bw = (w + 2) / 3, bh = (h + 2) / 3;
    // The block counts are rounded up so that the last pixels have a block too: width 37 gives 13
    // blocks, the last one only a single pixel wide.
    std::vector<int> kind(std::size_t(bw * bh));
    for (int& k : kind)
        k = percent(rng);
    return testsupport::MakeImage(w, h, [&](int x, int y) -> Color {
        // The kind belongs to the block, so the 3 x 3 pixels share it, while near and random
        // colours are drawn afresh for each pixel.
        const int k = kind[std::size_t((y / 3) * bw + x / 3)];
        // About 35 percent of the blocks are pure key, 40 percent near it and 25 percent any
        // colour, which gives key regions of many shapes with gaps between them.
        if (k < 35)
            return key;
        if (k < 75)
            return nearKey();
        return colour(rng);
    });
}

struct RandomCase {
    const char* name;
    KeyRule rule;
};

void PrintTo(const RandomCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyRuleAgainstReference : public testing::TestWithParam<RandomCase> {};

TEST_P(KeyRuleAgainstReference, ClassesRastersAndCountsAgree)
{
    const KeyRule& rule = GetParam().rule;
    // From a single pixel to more than a million. The small ones are nearly all border, and the
    // large one gives the border rule long ways to follow.
    const SizeCase sizes[] = {{1, 1}, {2, 7}, {37, 23}, {130, 140}, {1030, 1030}};
    for (const SizeCase& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        // The patches are made around the key of the rule under test, so each key meets near
        // colours as well as far ones.
        const QImage picture = PatchyPicture(s.w, s.h, rule.key, 5u + unsigned(s.w) * 3u);
        const tk::StdPicture p(picture);
        // The plain classification is the expected value for everything below: classes, counts and
        // rasters.
        const Reference want = ReferenceClassify(picture, rule);
        const KeyClasses got = ModBitmap::Classify(p, rule);
        ASSERT_FALSE(got.IsNull());
        // Both loops stop after five differences. A wrong rule could differ at every one of a
        // million pixels and bury the output.
        int faults = 0;
        for (int y = 0; y < s.h && faults < 5; ++y)
            for (int x = 0; x < s.w && faults < 5; ++x)
                if (got.At(x, y) != want.At(x, y)) {
                    ++faults;
                    ADD_FAILURE() << "at " << x << "," << y << " colour " << Hex(ColorAt(picture, x, y))
                                  << ": class " << int(got.At(x, y)) << ", reference " << int(want.At(x, y));
                }
        // Compares the whole set of counts, including those that the table of small pictures
        // leaves unchecked.
        EXPECT_EQ(got.Counts(), want.counts);
        // The rasters, straight from the colours or through the flood.
        const KeyedRasters r = ModBitmap::MakeKeyedRasters(p, rule);
        ASSERT_FALSE(r.IsNull());
        // The mask is white for the class Key alone. Soft, enclosed and plain kept pixels are all
        // black there.
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                ASSERT_EQ(ColorAt(r.mask, x, y) == kWhite, want.At(x, y) == PixelClass::Key) << x << "," << y;
        ExpectRastersAgree(r, picture);
        EXPECT_EQ(r.counts.key, want.counts.key);
        EXPECT_EQ(r.counts.soft, want.counts.soft);
        // Newly transparent: transparent now, not at tolerance 0.
        KeyRule zero = rule;
        // Only the tolerance changes. Reach and edges stay, because a pixel that was already
        // transparent as a turned edge at tolerance 0 is not new.
        zero.tolerance = 0;
        const Reference atZero = ReferenceClassify(picture, zero);
        std::int64_t newly = 0;
        // Goes pixel by pixel rather than subtracting the two totals. A larger tolerance can also
        // wall pixels in, so a difference of totals could hide new pixels or even fall below zero.
        for (std::size_t i = 0; i < want.classes.size(); ++i)
            newly += want.classes[i] == PixelClass::Key && atZero.classes[i] != PixelClass::Key;
        const ModBitmap::KeyRuleCounts counts = ModBitmap::CountKeyRule(p, rule);
        EXPECT_EQ(counts.pixels, std::int64_t(s.w) * s.h);
        EXPECT_EQ(counts.transparent, want.counts.key);
        // Kept is everything not transparent, so soft and enclosed pixels are part of it as well
        // as having counts of their own.
        EXPECT_EQ(counts.kept, want.counts.pixels - want.counts.key);
        EXPECT_EQ(counts.newlyTransparent, newly);
        EXPECT_EQ(counts.enclosedKept, want.counts.enclosedKey);
        EXPECT_EQ(counts.soft, want.counts.soft);
        // Without the border rule the counts that came with the rasters are enough to derive the
        // same figures. For the border rule this shortcut is not compared.
        if (rule.reach == Reach::Everywhere) {
            EXPECT_EQ(ModBitmap::CountsFrom(rule, r.counts), counts);
        }
    }
}

// Besides ordinary rules there are some at the limits. BorderEdgeBelowTolerance has its edge
// distance 20 under the tolerance 40, so no edge band is left. AllKey accepts every colour at 255,
// so the whole picture is reached from the border.
INSTANTIATE_TEST_SUITE_P(
    Rules, KeyRuleAgainstReference,
    testing::Values(RandomCase{"WhiteExact", Rule(kWhite, 0)}, RandomCase{"White12", Rule(kWhite, 12)},
                    RandomCase{"MagentaSoft", Rule(ModBitmap::kMagenta, 5, Reach::Everywhere, Edges::Soft)},
                    RandomCase{"BlackToKey", Rule(kBlack, 3, Reach::Everywhere, Edges::ToKey, 30)},
                    RandomCase{"GreyToKeyWide", Rule(0x808080, 20, Reach::Everywhere, Edges::ToKey, 200)},
                    RandomCase{"WhiteBorder", Rule(kWhite, 0, Reach::FromBorder)},
                    RandomCase{"WhiteBorder25", Rule(kWhite, 25, Reach::FromBorder)},
                    RandomCase{"BorderToKey", Rule(0x3366CC, 10, Reach::FromBorder, Edges::ToKey)},
                    RandomCase{"BorderSoft", Rule(ModBitmap::kMagenta, 0, Reach::FromBorder, Edges::Soft, 60)},
                    RandomCase{"BorderEdgeBelowTolerance", Rule(kWhite, 40, Reach::FromBorder, Edges::Soft, 20)},
                    RandomCase{"AllKey", Rule(kBlack, 255, Reach::FromBorder, Edges::ToKey)}),
    [](const testing::TestParamInfo<RandomCase>& info) { return std::string(info.param.name); });

// A background that winds up and down the whole picture in corridors one
// pixel wide, entered from the bottom, is followed to its end: the sweep
// down the rows cannot, the seeded fill must, with a stack of its own.
TEST(KeyRuleFlood, FollowsALongWindingBackgroundToItsEnd)
{
    // An odd side puts the last column on an even number, so the frame closes where a wall would
    // stand. Between the frames lie 600 corridors, in columns 1 to 1199.
    constexpr int kSide = 1201;
    // A black frame with one way in at the bottom of column 1; corridors in
    // the odd columns, walls in the even ones open at alternate ends.
    const QImage sealed = testsupport::MakeImage(kSide, kSide, [](int x, int y) -> Color {
        // Tested before the frame, which would otherwise paint this pixel black and seal the only
        // way in.
        if (x == 1 && y == kSide - 1)
            return kWhite;
        if (x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1)
            return kBlack;
        if (x % 2 == 1)
            return kWhite;
        // The opening is at the top when x / 2 is odd and at the bottom otherwise. Column 2 opens
        // at y 1 and column 4 at y 1199, so the way goes up column 1, down column 3, up column 5
        // and so on.
        return y == ((x / 2) % 2 == 1 ? 1 : kSide - 2) ? kWhite : kBlack;
    });
    const KeyRule rule = Rule(kWhite, 0, Reach::FromBorder);
    const KeyClasses got = ModBitmap::Classify(tk::StdPicture(sealed), rule);
    // The same picture by the plain reference, which has to follow the winding way as well.
    const Reference want = ReferenceClassify(sealed, rule);
    ASSERT_FALSE(got.IsNull());
    EXPECT_EQ(got.Counts(), want.counts);
    // All the white is one connected way: 600 corridors of 1199 pixels, 599 openings and the
    // entrance make 720000. A third of the picture is about 480800, so a fill that gave up early
    // in the maze falls short even if the reference did the same.
    EXPECT_GT(got.Counts().key, std::int64_t(kSide) * kSide / 3);
    EXPECT_EQ(got.Counts().enclosedKey, want.counts.enclosedKey);
}

// ---------------------------------------------------------------------------
// Soft edges: the colour-to-alpha rule on its own

int ChannelOf(Color c, int i)
{
    // Channel 0 is red, 1 green and 2 blue, as tk::Color keeps red in its lowest byte.
    return int((c >> (8 * i)) & 0xFF);
}

// Composited back over the key with 8-bit rounding, within 1 of the pixel;
// and no smaller alpha would do.
void ExpectUnmixes(Color pixel, Color key)
{
    // Checks a result without knowing the expected one: it must blend back to the pixel, and its
    // alpha must be the smallest that can.
    const ModBitmap::Unmixed u = ModBitmap::UnmixFromKey(pixel, key);
    ASSERT_GE(u.alpha, 0);
    ASSERT_LE(u.alpha, 255);
    // A pixel equal to the key needs no ink at all. It returns here because the search for a
    // smaller alpha below makes no sense at 0.
    if (pixel == key) {
        EXPECT_EQ(u.alpha, 0);
        return;
    }
    // Any other pixel must keep some ink. Alpha 0 would show the bare key, even when the pixel is
    // only one step off it.
    ASSERT_GT(u.alpha, 0) << Hex(pixel) << " over " << Hex(key);
    bool lessWouldLeaveRange = false;
    for (int i = 0; i < 3; ++i) {
        const int p = ChannelOf(pixel, i), k = ChannelOf(key, i), c = ChannelOf(u.color, i);
        // The same rounded blend as in the disc test, here for arbitrary keys.
        const int back = (u.alpha * c + (255 - u.alpha) * k + 127) / 255;
        EXPECT_LE(std::abs(back - p), 1) << Hex(pixel) << " over " << Hex(key) << " channel " << i;
        // With alpha a - 1 this channel would need k + (p - k) * 255 / (a - 1),
        // beyond 0..255 for at least one channel.
        const double need = k + (p - k) * 255.0 / (u.alpha - 1 == 0 ? 1e-9 : u.alpha - 1);
        // One channel out of range is enough to rule out the smaller alpha. With 128 over 255 at
        // alpha 127, alpha 126 would need 255 - 127 * 255 / 126, about -2. At alpha 1 the tiny
        // divisor stands for zero, so each channel that differs from the key lands far outside.
        // The small margins absorb floating-point error.
        lessWouldLeaveRange |= need > 255.0 + 1e-9 || need < -1e-9;
    }
    EXPECT_TRUE(lessWouldLeaveRange) << Hex(pixel) << " over " << Hex(key) << " alpha " << u.alpha;
}

TEST(KeyRuleSoft, UnmixingGivesThePixelBackOverTheKey)
{
    // The disc's rims on white and on magenta, every pixel.
    for (const Color key : {kWhite, ModBitmap::kMagenta}) {
        // Real mixes of one ink with the key at many shares, along with pure paper, which takes
        // the early return for a pixel equal to the key.
        const QImage disc = AntiAliasedDisc(40, 12.3, 0x402010, key);
        for (int y = 0; y < disc.height(); ++y)
            for (int x = 0; x < disc.width(); ++x)
                ExpectUnmixes(ColorAt(disc, x, y), key);
    }
    // Random pixels over random keys, and keys whose channels are 0 or 255.
    std::mt19937 rng(424242u);
    // One distribution serves for pixels and for keys, over all 24 bits of colour.
    std::uniform_int_distribution<std::uint32_t> colour(0, 0xFFFFFF);
    const Color keys[] = {kWhite, kBlack, ModBitmap::kMagenta, 0x00FF00, 0x808080, 0x01FE7F};
    for (int i = 0; i < 20000; ++i) {
        // Odd passes take the fixed keys in turn, since i / 2 goes up by one from one odd pass to
        // the next; even passes draw a key at random. Each way gets 10000 of the 20000 passes.
        const Color key = i % 2 ? keys[std::size_t(i / 2) % std::size(keys)] : colour(rng);
        ExpectUnmixes(colour(rng), key);
    }
}

TEST(KeyRuleSoft, KnownMixesUnmix)
{
    // Pure red at alpha 127 over white; a quarter of blue over black.
    EXPECT_EQ(ModBitmap::UnmixFromKey(0x8080FF, kWhite), (ModBitmap::Unmixed{127, 0x0000FF}));
    // Blue 0x40 is 64, and over black full blue at alpha 64 gives just that: 64 * 255 / 255.
    EXPECT_EQ(ModBitmap::UnmixFromKey(0x400000, kBlack), (ModBitmap::Unmixed{64, 0xFF0000}));
    // The key itself comes back with alpha 0 and its own colour, the same form the key pixels have
    // in the soft cut-out.
    EXPECT_EQ(ModBitmap::UnmixFromKey(kWhite, kWhite), (ModBitmap::Unmixed{0, kWhite}));
    // Black over anything is black at full alpha.
    EXPECT_EQ(ModBitmap::UnmixFromKey(kBlack, kWhite), (ModBitmap::Unmixed{255, kBlack}));
}

// ---------------------------------------------------------------------------
// Pictures of no size, and the live re-mask's reuse of its images

TEST(KeyRuleRasters, EmptyPictureGivesNothing)
{
    // A default picture has no pixels. Each entry point must answer it with a null or empty
    // result, with and without the border rule, as those take different ways to the mask.
    const tk::StdPicture none;
    EXPECT_TRUE(ModBitmap::Classify(none, KeyRule()).IsNull());
    EXPECT_TRUE(ModBitmap::MakeKeyedRasters(none, KeyRule()).IsNull());
    EXPECT_TRUE(ModBitmap::MakeKeyedRasters(none, Rule(kWhite, 0, Reach::FromBorder)).IsNull());
    // Here the classes are null too, so neither argument offers a size to work with.
    EXPECT_TRUE(ModBitmap::SoftCutOut(none, KeyClasses(), kWhite).isNull());
    // The counts of no picture equal freshly made ones.
    EXPECT_EQ(ModBitmap::CountKeyRule(none, KeyRule()), ModBitmap::KeyRuleCounts());
}

TEST(KeyRuleRasters, ClassesOfAnotherSizeGiveNothing)
{
    const tk::StdPicture p(RandomPicture(20, 10, 3u));
    // 20 x 10 and 10 x 20 both hold 200 pixels, so a check on the number of pixels alone would let
    // these classes through. The sides themselves have to be compared.
    const KeyClasses other = ModBitmap::Classify(tk::StdPicture(RandomPicture(10, 20, 3u)), KeyRule());
    KeyedRasters r;
    // With classes that do not fit, the rasters must end up null rather than partly filled.
    ModBitmap::MakeKeyedRasters(p, other, r);
    EXPECT_TRUE(r.IsNull());
    EXPECT_TRUE(ModBitmap::SoftCutOut(p, other, kWhite).isNull());
}

TEST(KeyRuleRasters, ReMaskWritesInPlaceUnlessTheImagesAreShared)
{
    const QImage picture = RandomPicture(300, 200, 9u);
    const tk::StdPicture p(picture);
    KeyedRasters r = ModBitmap::MakeKeyedRasters(p, Rule(kWhite, 0));
    // constBits does not detach the image, so the address stays that of the shared pixel data and
    // can be compared after the next call.
    const uchar* before = r.mask.constBits();
    ModBitmap::MakeKeyedRasters(p, Rule(kWhite, 40), r);
    // The same address shows that the second mask was written into the memory of the first. This
    // holds as long as no other QImage shares that memory.
    EXPECT_EQ(r.mask.constBits(), before);
    // Reused memory must leave nothing of the earlier mask behind, so it is compared with one made
    // from scratch.
    EXPECT_TRUE(testsupport::SameImage(r.mask, ModBitmap::MakeKeyedRasters(p, Rule(kWhite, 40)).mask));
    // A copy kept elsewhere (a panel showing it) keeps its pixels.
    const QImage shown = r.mask;
    // A deep copy. The variable shown only shares its pixels with r.mask, so comparing it with
    // r.mask itself could not reveal that they were overwritten.
    const QImage shownPixels = shown.copy();
    ModBitmap::MakeKeyedRasters(p, Rule(kWhite, 0), r);
    // Writing in place would have changed the shared pixels as well. The call has to give r a
    // memory of its own here, while shown keeps the old one.
    EXPECT_TRUE(testsupport::SameImage(shown, shownPixels));
    EXPECT_TRUE(testsupport::SameImage(r.mask, ModBitmap::MakeKeyedRasters(p, Rule(kWhite, 0)).mask));
}

TEST(KeyRuleRasters, BorderRuleKeepsItsClassesForTheNextReMask)
{
    const QImage picture = PatchyPicture(300, 200, kWhite, 17u);
    const tk::StdPicture p(picture);
    KeyedRasters r = ModBitmap::MakeKeyedRasters(p, Rule(kWhite, 0, Reach::FromBorder));
    // Under the border rule the rasters carry their classes along; the checks on reuse below need
    // them.
    ASSERT_FALSE(r.classes.IsNull());
    // Row 0 gives the address of the class plane. Together with the mask's address it tells
    // whether the next call allocated anew.
    const ModBitmap::PixelClass* plane = r.classes.Row(0);
    const uchar* mask = r.mask.constBits();
    // Tolerance and edges both change but the reach stays, so the classes are still needed and
    // must be computed again in the same memory.
    const KeyRule wider = Rule(kWhite, 30, Reach::FromBorder, Edges::Soft);
    ModBitmap::MakeKeyedRasters(p, wider, r);
    EXPECT_EQ(r.classes.Row(0), plane);
    EXPECT_EQ(r.mask.constBits(), mask);
    const Reference want = ReferenceClassify(picture, wider);
    // The counts are held twice, in the rasters and in their classes. Both must be those of the
    // new rule, not left over from the first.
    EXPECT_EQ(r.counts, want.counts);
    EXPECT_EQ(r.classes.Counts(), want.counts);
    // The kept classes make the same rasters again, also given as the
    // rasters' own.
    const QImage before = r.mask.copy();
    // The classes passed in belong to the very rasters being written. The call must not clear or
    // replace them before it has read them, or the mask would come out different and the classes
    // null.
    ModBitmap::MakeKeyedRasters(p, r.classes, r);
    EXPECT_FALSE(r.classes.IsNull());
    EXPECT_TRUE(testsupport::SameImage(r.mask, before));
    // Without the border rule the classes are not needed and go.
    ModBitmap::MakeKeyedRasters(p, Rule(kWhite, 30), r);
    // Classes kept from the earlier rule would no longer match the mask, so a rule that reaches
    // everywhere has to drop them.
    EXPECT_TRUE(r.classes.IsNull());
}

} // namespace
