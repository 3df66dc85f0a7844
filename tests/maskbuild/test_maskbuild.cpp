// SPDX-License-Identifier: MIT
// The mask builder: mask, inverse mask and cut-out image from one picture.
#include "maskbuild/keycounts.h"
#include "maskbuild/maskrows.h"
#include "maskbuild/modbitmap.h"
#include "maskpanels.h"
#include "support/panels.h"
#include "toolkit/gdi.h"
#include "toolkit/panel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QFile>

#include <sys/resource.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using testsupport::ColorAt;
using testsupport::Kept;
using testsupport::MakeImage;
using testsupport::PanelColor;
using tk::Color;
using tk::kBlack;
using tk::kWhite;

namespace {

using Panels = masktest::MaskPanels;

// Checks every output pixel against the rule: key pixels give white, black,
// black; any other gives black, white and the source colour.
void ExpectOutputsFollowTheRule(const Panels& p, const QImage& src)
{
    // Sizes are checked before any pixel, because the loops below read each output at the source's
    // coordinates. A failed ASSERT returns from this helper alone, so the calling test still
    // carries on after it.
    for (const tk::Panel* out : {&p.mask, &p.inverse, &p.image}) {
        ASSERT_EQ(out->Width(), src.width());
        ASSERT_EQ(out->Height(), src.height());
        ASSERT_EQ(Kept(*out).size(), src.size());
    }
    const QImage m = Kept(p.mask), inv = Kept(p.inverse), img = Kept(p.image);
    // Both loops stop after five faults, so a builder that gets every pixel wrong doesn't flood
    // the log.
    int faults = 0;
    for (int y = 0; y < src.height() && faults < 5; ++y)
        for (int x = 0; x < src.width() && faults < 5; ++x) {
            const Color s = ColorAt(src, x, y);
            const bool key = s == kWhite;
            const Color wantMask = key ? kWhite : kBlack;
            const Color wantInv = key ? kBlack : kWhite;
            // The cut-out is black where the key was, so a black source pixel and a key pixel look
            // alike here. The mask is what tells them apart.
            const Color wantImg = key ? kBlack : s;
            if (ColorAt(m, x, y) != wantMask || ColorAt(inv, x, y) != wantInv || ColorAt(img, x, y) != wantImg) {
                ++faults;
                ADD_FAILURE() << "at (" << x << ", " << y << ") source " << std::hex << s << ": mask "
                              << ColorAt(m, x, y) << " inverse " << ColorAt(inv, x, y) << " image "
                              << ColorAt(img, x, y);
            }
        }
}

// One row of the table: a picture given as a function of x and y, and the state the outputs are in
// before the run. An oldW of 0 leaves the outputs as the panels come.
struct MaskCase {
    const char* name;
    int w, h;
    std::function<Color(int, int)> source;
    // Outputs made bigger and filled with other content before the run.
    int oldW = 0, oldH = 0;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name when a test fails,
// instead of the raw bytes of the struct.
void PrintTo(const MaskCase& c, std::ostream* os)
{
    *os << c.name;
}

class MaskBuildTable : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskBuildTable, OutputsFollowTheKeyRule)
{
    const MaskCase& c = GetParam();
    Panels p;
    if (c.oldW > 0) {
        // The old pattern changes from pixel to pixel, 0x123456 at (0, 0) and 0x12345D at (1, 0),
        // and is neither white nor black, so a leftover shows up as a wrong colour.
        const QImage old =
            MakeImage(c.oldW, c.oldH, [](int x, int y) { return Color(0x123456 + x * 7 + y * 131); });
        for (tk::Panel* out : {&p.mask, &p.inverse, &p.image}) {
            out->SetWidth(c.oldW);
            out->SetHeight(c.oldH);
            out->SetPicture(tk::StdPicture(old));
            // The outputs get two kinds of old content, a background picture and drawing on top.
            // In the 40 by 30 case the box goes from (1, 1) to (38, 28), which leaves the picture
            // showing at the border.
            out->Line(1, 1, float(c.oldW - 2), float(c.oldH - 2), tk::BoxFill::Filled, 0x00FF00);
        }
    }
    const QImage src = MakeImage(c.w, c.h, c.source);
    p.Load(src);
    p.Run();
    ExpectOutputsFollowTheRule(p, src);
    if (c.oldW > 0) {
        // The old background picture is gone too, so a later Cls cannot
        // bring the old content back.
        for (tk::Panel* out : {&p.mask, &p.inverse, &p.image})
            EXPECT_TRUE(out->Picture().IsEmpty());
    }
}

// Colours that differ from white in one bit, or in three for the last. A key test that compares
// loosely would take them for the key. Both users index with % 7, so the number of entries must
// stay in step with that.
const Color kNearWhite[] = {0xFEFFFF, 0xFFFEFF, 0xFFFFFE, 0x7FFFFF, 0xFFFF7F, 0xFFEFFF, 0xFEFEFE};

// NoKeyPixel masks with 0xFEFFFF, which clears bit 16 and so rules white out whatever the sum
// gives. In OneBitFromWhiteStaysOpaque row 1 is all key, while row 0 is seven wide and so meets
// each near-white colour once. The last two cases start with outputs of 40 by 30 and 3 by 2, to
// make the run resize in both directions.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaskBuildTable,
    ::testing::Values(MaskCase{"NoKeyPixel", 9, 7,
                               [](int x, int y) { return Color(0x010203 * (x + 1) + 0x100000 * y) & 0xFEFFFF; }},
                      MaskCase{"KeyOnly", 8, 5, [](int, int) { return kWhite; }},
                      MaskCase{"OneBitFromWhiteStaysOpaque", 7, 3,
                               [](int x, int y) { return y == 1 ? kWhite : kNearWhite[(x + y) % 7]; }},
                      MaskCase{"SinglePixelKey", 1, 1, [](int, int) { return kWhite; }},
                      MaskCase{"SinglePixelBlack", 1, 1, [](int, int) { return kBlack; }},
                      MaskCase{"LargerOutputsShrinkAndLoseOldContent", 6, 4,
                               [](int x, int y) { return (x + y) % 2 ? kWhite : Color(0x4080C0); }, 40, 30},
                      MaskCase{"SmallerOutputsGrow", 30, 20,
                               [](int x, int) { return x < 10 ? kWhite : Color(0x00AA00); }, 3, 2}),
    [](const ::testing::TestParamInfo<MaskCase>& i) { return std::string(i.param.name); });

TEST(MaskBuild, InvariantsHoldOnARandomPicture)
{
    // A fixed seed gives the same picture on each run, so a failure can be repeated.
    std::mt19937 rng(20240611u);
    std::uniform_int_distribution<std::uint32_t> colour(0, 0xFFFFFF);
    std::uniform_int_distribution<int> percent(0, 99);
    // About a quarter of the pixels are made key. A random colour may also turn out white, which
    // does no harm, since the checks below look at the source pixel itself.
    const QImage src = MakeImage(97, 61, [&](int, int) { return percent(rng) < 25 ? kWhite : colour(rng); });
    Panels p;
    p.Load(src);
    p.Run();

    const QImage m = Kept(p.mask), inv = Kept(p.inverse), img = Kept(p.image);
    ASSERT_EQ(m.size(), src.size());
    int whites = 0;
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            const Color mk = ColorAt(m, x, y);
            ASSERT_TRUE(mk == kWhite || mk == kBlack) << x << "," << y;
            ASSERT_EQ(mk == kWhite, ColorAt(src, x, y) == kWhite) << x << "," << y;
            // The XOR flips all 24 colour bits: white 0xFFFFFF becomes 0 and black becomes
            // 0xFFFFFF, so the inverse has to be the exact opposite of the mask.
            ASSERT_EQ(ColorAt(inv, x, y), mk ^ 0xFFFFFFu) << x << "," << y;
            if (mk == kWhite) {
                ++whites;
                ASSERT_EQ(ColorAt(img, x, y), kBlack) << x << "," << y;
            } else {
                ASSERT_EQ(ColorAt(img, x, y), ColorAt(src, x, y)) << x << "," << y;
            }
            // Stored words stay valid RGB32.
            ASSERT_EQ(testsupport::WordAt(img, x, y) >> 24, 0xFFu);
        }
    // Without a key pixel the branch for white would go untested and the loop would still pass.
    EXPECT_GT(whites, 0);
}

TEST(MaskBuild, ReleasesEveryDeviceAndBitmapItMade)
{
    // Counted before the panels exist but compared while they are still alive, so the panels
    // themselves must not hold anything counted after a run either.
    const int devices = tk::LiveMemoryDevices();
    const int bitmaps = tk::LiveBitmaps();
    Panels p;
    for (int i = 0; i < 3; ++i) {
        // The width grows from 20 to 22 over the runs, so the same panels are resized each time
        // and not just refilled.
        p.Load(MakeImage(20 + i, 10, [](int x, int) { return x % 3 ? kWhite : Color(0x808080); }));
        p.Run();
        EXPECT_EQ(tk::LiveMemoryDevices(), devices) << "run " << i;
        EXPECT_EQ(tk::LiveBitmaps(), bitmaps) << "run " << i;
    }
}

// A source with no pixels: the bitmaps cannot be made, the transfers do
// nothing, and the run still ends normally with nothing left behind.
TEST(MaskBuild, EmptySourceEndsNormallyAndLeaksNothing)
{
    Panels p;
    // The mask starts at 5 by 5 so that the zero size checked at the end has to come from the run.
    p.mask.SetWidth(5);
    p.mask.SetHeight(5);
    const int devices = tk::LiveMemoryDevices();
    const int bitmaps = tk::LiveBitmaps();
    EXPECT_NO_THROW(p.Run());
    EXPECT_EQ(tk::LiveMemoryDevices(), devices);
    EXPECT_EQ(tk::LiveBitmaps(), bitmaps);
    EXPECT_EQ(p.mask.Width(), 0);
    EXPECT_EQ(p.mask.Height(), 0);
}

// Gives the process's current virtual size in bytes, or -1 if it can't be read. The kernel reports
// kB: "VmSize:   204800 kB" loses its 7-character label, is trimmed and cut at the space, and
// 204800 * 1024 gives 209715200.
long long AddressSpaceBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// Memory that runs out part way: the address-space limit leaves room for
// one output's pixels, not three. The builder must return, release what it
// made, and leave each output whole: a block transfer that cannot get its
// memory changes nothing, so every output is what one of its steps made,
// never a mix. Once memory is back it works again.
TEST(MaskBuild, OutOfMemoryPartWayStillCleansUpAndReturns)
{
    constexpr int kSide = 4096; // 64 MiB per colour panel
    // A checkerboard of blocks 700 wide and 500 high, by integer division: (0, 0) is 0x604020,
    // (700, 0) is white and (700, 500) is 0x604020 again. Both kinds of pixel are spread over the
    // whole picture, so a half-done output can't pass for a finished one.
    const QImage source =
        MakeImage(kSide, kSide, [](int x, int y) { return ((x / 700 + y / 500) & 1) ? kWhite : Color(0x604020); });
    Panels p;
    p.Load(source);
    // A Color holds red in its low byte and blue in its high one, so the parts are taken out in
    // that order for QColor.
    auto filled = [](Color c) {
        QImage img(kSide, kSide, QImage::Format_RGB32);
        img.fill(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int(c >> 16)));
        return img;
    };
    // Works out a finished output from the source without using the builder. Key pixels become
    // key; the rest become other, or stay as they are when keepSource is set, in which case other
    // is ignored.
    auto rule = [&](Color key, Color other, bool keepSource) {
        QImage img = source.copy();
        for (int y = 0; y < kSide; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
            for (int x = 0; x < kSide; ++x) {
                // Only the low 24 bits are compared, so the unused top byte of an RGB32 word has
                // no say in what counts as key.
                const bool isKey = (row[x] & 0xFFFFFFu) == (tk::ToStored(kWhite) & 0xFFFFFFu);
                if (isKey)
                    row[x] = tk::ToStored(key) | 0xFF000000u;
                else if (!keepSource)
                    row[x] = tk::ToStored(other) | 0xFF000000u;
            }
        }
        return img;
    };

    const int devices = tk::LiveMemoryDevices();
    const int bitmaps = tk::LiveBitmaps();
    // Measured after the source is made and loaded, so that memory is already part of the figure
    // and the margin added below is left for the run.
    const long long used = AddressSpaceBytes();
    ASSERT_GT(used, 0);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    rlimit tight = old;
    // 100 MiB of room holds one panel of 64 MiB but not two, which take 128. Only the soft limit
    // is lowered; the hard one stays, so the old value can be put back.
    tight.rlim_cur = rlim_t(used + 100LL * 1024 * 1024);
    if (old.rlim_cur != RLIM_INFINITY && tight.rlim_cur > old.rlim_cur)
        GTEST_SKIP() << "the address space is already limited below what this test needs";
    // From here until the old limit is restored there must be no early return, or the remaining
    // tests would run short of memory too. That is why an exception is only noted in a flag and
    // checked afterwards.
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    bool threw = false;
    try {
        p.Run();
    } catch (...) {
        threw = true;
    }
    setrlimit(RLIMIT_AS, &old);

    EXPECT_FALSE(threw);
    EXPECT_EQ(tk::LiveMemoryDevices(), devices);
    EXPECT_EQ(tk::LiveBitmaps(), bitmaps);
    struct Output {
        const char* name;
        QImage got;
        std::vector<QImage> steps; // the finished result first
    };
    // Built after the limit is lifted, since the copies and expected pictures are 64 MiB each.
    // Besides the finished result an output may be a plain fill, and the image may also be an
    // untouched copy of the source.
    const Output outputs[] = {
        {"mask", Kept(p.mask), {rule(kWhite, kBlack, false), filled(kWhite)}},
        {"inverse", Kept(p.inverse), {rule(kBlack, kWhite, false), filled(kWhite)}},
        {"image", Kept(p.image), {rule(kBlack, kBlack, true), filled(kBlack), source}},
    };
    bool allFinished = true;
    for (const Output& o : outputs) {
        // QImage compares size and pixels, so an output passes only if it equals one whole step.
        // No match gives end(), which also clears allFinished.
        const auto step = std::find(o.steps.begin(), o.steps.end(), o.got);
        EXPECT_NE(step, o.steps.end()) << o.name << " is a mix of steps";
        allFinished = allFinished && step == o.steps.begin();
    }
    // If all three outputs were finished, the shortage was never met and a pass would prove
    // nothing, so the test reports a skip. This also leaves out the recovery check below.
    if (allFinished)
        GTEST_SKIP() << "the memory limit did not make the builder fail here";

    // And the builder works again once memory is back.
    const QImage small = MakeImage(4, 4, [](int x, int) { return x < 2 ? kWhite : Color(0x0000FF); });
    p.Load(small);
    p.Run();
    ExpectOutputsFollowTheRule(p, small);
}

// --- made from the rows while the picture is read ---------------------------

struct RowsCase {
    const char* name;
    int w, h;
    // Set on both sets of panels before the rows arrive. They let a case show that the rows path
    // follows the panels' own colours instead of fixed black and white.
    Color maskBack = kWhite, maskFore = kBlack, inverseBack = kWhite, inverseFore = kBlack;
    // Rows handed on, and the width the loader announces (0: all, the
    // picture's).
    int rowsGiven = 0, announcedWidth = 0;
    // The mask's background changes after the rows came.
    bool coloursChange = false;
};

void PrintTo(const RowsCase& c, std::ostream* os)
{
    *os << c.name;
}

class MaskRowsTable : public ::testing::TestWithParam<RowsCase> {};

// Whatever the rows, the panels end as the plain builder leaves them, bit
// for bit, and so do the counts: from the rows where they are the whole
// picture, else by the plain builder itself.
TEST_P(MaskRowsTable, GivesWhatThePlainBuilderGives)
{
    const RowsCase& c = GetParam();
    // The seed comes from the size, so each size has its own repeatable picture, and the three 50
    // by 40 cases share one.
    std::mt19937 rng(7u + unsigned(c.w) * 31u + unsigned(c.h));
    std::uniform_int_distribution<std::uint32_t> colour(0, 0xFFFFFF);
    std::uniform_int_distribution<int> percent(0, 99);
    const QImage src = MakeImage(c.w, c.h, [&](int, int) {
        const int p = percent(rng);
        // Of 100 draws, 0 to 29 give the key, 30 to 44 a near-white colour and the rest a random
        // one. The fifteen values from 30 to 44 reach all seven near-white entries.
        return p < 30 ? kWhite : p < 45 ? kNearWhite[std::size_t(p) % 7] : colour(rng);
    });
    Panels plain, rows;
    for (Panels* p : {&plain, &rows}) {
        p->mask.SetBackColor(c.maskBack);
        p->mask.SetForeColor(c.maskFore);
        p->inverse.SetBackColor(c.inverseBack);
        p->inverse.SetForeColor(c.inverseFore);
        // Old content the builder must replace.
        for (tk::Panel* out : {&p->mask, &p->inverse, &p->image}) {
            out->SetWidth(c.w + 3);
            out->SetHeight(2);
            out->Line(0, 0, 2, 1, tk::BoxFill::Filled, 0x00FF00);
        }
    }

    // Created after the colours are set, then fed as a loader would do it: the sides first, then
    // the rows from top to bottom.
    ModBitmap::MaskRows made(kWhite, rows.mask, rows.inverse);
    const QImage words = src.convertToFormat(QImage::Format_RGB32);
    made.Sides(c.announcedWidth ? c.announcedWidth : c.w, c.h);
    // With rowsGiven at 39 and a height of 40, rows 0 to 38 are handed on and the last is missing.
    // Row still gets the true width, so an announced 49 disagrees with the 50 that arrive.
    for (int y = 0; y < (c.rowsGiven ? c.rowsGiven : c.h); ++y)
        made.Row(y, reinterpret_cast<const std::uint32_t*>(words.constScanLine(y)), c.w);
    // Both sets change, so the plain result moves to the new colour as well, and masks made from
    // the rows with the old one would no longer match.
    if (c.coloursChange)
        for (Panels* p : {&plain, &rows})
            p->mask.SetBackColor(0x3366FF);

    plain.Load(src);
    // The rows set needs its source loaded too, because MakeMask and the count may have to work
    // from the picture instead of the rows.
    rows.Load(src);
    plain.Run();
    made.MakeMask(rows.source, kWhite, rows.mask, rows.inverse, rows.image);

    for (auto [a, b] : {std::pair{&plain.mask, &rows.mask}, std::pair{&plain.inverse, &rows.inverse},
                        std::pair{&plain.image, &rows.image}}) {
        ASSERT_EQ(b->Width(), a->Width());
        ASSERT_EQ(b->Height(), a->Height());
        EXPECT_TRUE(Kept(*b) == Kept(*a)) << b->Name().toStdString();
        EXPECT_TRUE(b->Picture().IsEmpty());
    }
    // The source's device context is compared as well, so both ways must leave it with the same
    // background colour.
    EXPECT_EQ(tk::GetBkColor(rows.source.hDC()), tk::GetBkColor(plain.source.hDC()));
    const ModBitmap::KeyCounts want = ModBitmap::CountKeyPixels(plain.source, kWhite);
    const ModBitmap::KeyCounts got = made.CountKeyPixels(rows.source, kWhite);
    EXPECT_EQ(got.pixels, want.pixels);
    EXPECT_EQ(got.key, want.key);
    EXPECT_EQ(got.nearKey, want.nearKey);
}

// The fields are filled by position, so the later cases repeat the default colours to reach
// rowsGiven, announcedWidth and coloursChange. A 0 there means all rows, or the picture's own
// width.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaskRowsTable,
    ::testing::Values(RowsCase{"TilesAndOddEdges", 300, 261}, RowsCase{"OnePixel", 1, 1},
                      RowsCase{"OtherPanelColours", 140, 9, 0x00FF00, 0x0000FF, 0x123456, 0xABCDEF},
                      RowsCase{"RowsMissing", 50, 40, kWhite, kBlack, kWhite, kBlack, 39},
                      RowsCase{"OtherWidthAnnounced", 50, 40, kWhite, kBlack, kWhite, kBlack, 0, 49},
                      RowsCase{"ColoursChangedSince", 50, 40, kWhite, kBlack, kWhite, kBlack, 0, 0, true}),
    [](const ::testing::TestParamInfo<RowsCase>& i) { return std::string(i.param.name); });

} // namespace
