// SPDX-License-Identifier: MIT
// The mask builder's one pass over the tiles against the six block
// transfers it stands for and against a plain per-pixel model: every panel
// colour, key and size, tiles wholly key, wholly not and mixed, repeated
// runs on the same panels, memory running out, and what a watcher of the
// transfers is told.
#include "keyrulereference.h"
#include "maskbuild/modbitmap.h"
#include "support/panels.h"
#include "toolkit/gdi.h"
#include "toolkit/internal/tiledimage.h"
#include "toolkit/panel.h"
#include "toolkit/transferlog.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using testsupport::Kept;
using testsupport::MakeImage;
using tk::Color;
using tk::kBlack;
using tk::kWhite;

namespace {

struct Colours {
    Color maskBack = kWhite, maskFore = kBlack, inverseBack = kWhite, inverseFore = kBlack;
};

struct Outputs {
    const std::unique_ptr<tk::Panel> source_ = tk::NewPanel(tk::kSysWindowBackground, tk::kSysWindowText);
    const std::unique_ptr<tk::Panel> mask_ = tk::NewPanel(kWhite, kBlack);
    const std::unique_ptr<tk::Panel> inverse_ = tk::NewPanel(kWhite, kBlack);
    const std::unique_ptr<tk::Panel> image_ = tk::NewPanel(kBlack, kBlack);
    tk::Panel& source = *source_;
    tk::Panel& mask = *mask_;
    tk::Panel& inverse = *inverse_;
    tk::Panel& image = *image_;

    explicit Outputs(const Colours& c = Colours())
    {
        source.SetAutoSize(true);
        mask.SetBackColor(c.maskBack);
        mask.SetForeColor(c.maskFore);
        inverse.SetBackColor(c.inverseBack);
        inverse.SetForeColor(c.inverseFore);
        // Old content the builder must replace.
        for (tk::Panel* out : {&mask, &inverse, &image}) {
            out->SetWidth(37);
            out->SetHeight(3);
            out->Line(0, 0, 30, 2, tk::BoxFill::Filled, 0x00FF00);
        }
    }
    void Load(const QImage& img) { source.SetPicture(tk::StdPicture(img)); }
};

// The picture: square blocks of 128 (a tile) that are wholly key, wholly
// not, or a seeded mix, the mix holding near-key colours as well; the
// picture's sides need not be whole tiles.
QImage Blocks(int w, int h, Color key, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::uint32_t> colour(0, 0xFFFFFF);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<int> kinds;
    for (int i = 0; i < 64; ++i)
        kinds.push_back(percent(rng) % 3);
    return MakeImage(w, h, [&](int x, int y) -> Color {
        const int kind = kinds[std::size_t((y / 128) * 8 + (x / 128)) % kinds.size()];
        if (kind == 0)
            return key;
        if (kind == 1) {
            const Color c = colour(rng);
            return c == key ? c ^ 1u : c;
        }
        const int p = percent(rng);
        return p < 40 ? key : p < 55 ? (key ^ (1u << (p % 24))) : colour(rng);
    });
}

// The model, a pixel at a time: the mask's background at key pixels, its
// foreground elsewhere; the inverse the other way about; the image the
// source ANDed with the inverse.
struct Model {
    QImage mask, inverse, image;
};

Model PlainModel(const QImage& src, Color key, const Colours& c)
{
    const QImage in = src.convertToFormat(QImage::Format_RGB32);
    Model m{QImage(in.size(), QImage::Format_RGB32), QImage(in.size(), QImage::Format_RGB32),
            QImage(in.size(), QImage::Format_RGB32)};
    for (int y = 0; y < in.height(); ++y) {
        const auto* s = reinterpret_cast<const std::uint32_t*>(in.constScanLine(y));
        auto* mk = reinterpret_cast<std::uint32_t*>(m.mask.scanLine(y));
        auto* iv = reinterpret_cast<std::uint32_t*>(m.inverse.scanLine(y));
        auto* im = reinterpret_cast<std::uint32_t*>(m.image.scanLine(y));
        for (int x = 0; x < in.width(); ++x) {
            const bool isKey = (s[x] & 0xFFFFFFu) == (tk::ToStored(key) & 0xFFFFFFu);
            mk[x] = tk::ToStored(isKey ? c.maskBack : c.maskFore);
            iv[x] = tk::ToStored(isKey ? c.inverseFore : c.inverseBack);
            im[x] = s[x] & iv[x];
        }
    }
    return m;
}

void ExpectSame(const Outputs& got, const Outputs& want, const Model& model, const std::string& what)
{
    const std::pair<const tk::Panel*, const tk::Panel*> pairs[] = {
        {&got.mask, &want.mask}, {&got.inverse, &want.inverse}, {&got.image, &want.image}};
    const QImage* modelled[] = {&model.mask, &model.inverse, &model.image};
    for (std::size_t k = 0; k < 3; ++k) {
        const auto [g, w] = pairs[k];
        ASSERT_EQ(g->Width(), w->Width()) << what;
        ASSERT_EQ(g->Height(), w->Height()) << what;
        const QImage kept = Kept(*g);
        EXPECT_TRUE(kept == Kept(*w)) << what << ": " << g->Name().toStdString() << " against the transfers";
        EXPECT_TRUE(kept == *modelled[k]) << what << ": " << g->Name().toStdString() << " against the model";
        EXPECT_TRUE(g->Picture().IsEmpty()) << what;
    }
    EXPECT_EQ(tk::GetBkColor(got.source.hDC()), tk::GetBkColor(want.source.hDC())) << what;
}

struct FusedCase {
    const char* name;
    int w, h;
    Color key = kWhite;
    Colours colours;
};

void PrintTo(const FusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class FusedMaskTable : public ::testing::TestWithParam<FusedCase> {};

TEST_P(FusedMaskTable, GivesWhatTheTransfersAndTheModelGive)
{
    const FusedCase& c = GetParam();
    for (const unsigned seed : {1u, 2u, 3u}) {
        const QImage src = Blocks(c.w, c.h, c.key, seed * 7919u + unsigned(c.w));
        Outputs fused(c.colours), transfers(c.colours);
        fused.Load(src);
        transfers.Load(src);
        ModBitmap::MakeMask(fused.source, c.key, fused.mask, fused.inverse, fused.image);
        ModBitmap::MakeMaskByTransfers(transfers.source, c.key, transfers.mask, transfers.inverse,
                                       transfers.image);
        ExpectSame(fused, transfers, PlainModel(src, c.key, c.colours), "seed " + std::to_string(seed));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FusedMaskTable,
    ::testing::Values(
        FusedCase{"OnePixel", 1, 1, kWhite, {}}, FusedCase{"OneTile", 128, 128, kWhite, {}},
        FusedCase{"TileEdgesBothWays", 257, 129, kWhite, {}}, FusedCase{"OddSides", 301, 389, kWhite, {}},
        FusedCase{"OneRowManyTiles", 1031, 1, kWhite, {}}, FusedCase{"WideBands", 2100, 140, kWhite, {}},
        FusedCase{"StreamedPastTheCache", 2049, 2048, kWhite, {}}, FusedCase{"MagentaKey", 300, 260, 0xFF00FF, {}},
        FusedCase{"BlackKey", 260, 300, kBlack, {}}, FusedCase{"OtherKey", 200, 131, 0x123456, {}},
        FusedCase{"OtherMaskColours", 290, 150, kWhite, {0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF}},
        FusedCase{"InverseNotTheMasksComplement", 290, 150, kWhite, {kWhite, kBlack, 0x123456, 0xABCDEF}},
        FusedCase{"SystemColoursTintTheImage", 290, 150, kWhite, {kWhite, kBlack, 0xF0F0F0, 0x101010}},
        FusedCase{"InverseWhiteOffTheKeyOnly", 290, 150, kWhite, {kWhite, kBlack, kWhite, 0x808080}}),
    [](const ::testing::TestParamInfo<FusedCase>& i) { return std::string(i.param.name); });

// With each raster stored as one block (the plain storage) the pass has
// one tile of the picture's size, rows of any alignment.
TEST(FusedMask, OneBlockStorageGivesTheSame)
{
    struct Plain {
        Plain() { tk::SetStorage(tk::Storage::WholeRaster); }
        ~Plain() { tk::SetStorage(tk::Storage::Tiles); }
    } plain;
    for (const QSize s : {QSize(301, 77), QSize(2050, 2049)}) {
        const QImage src = Blocks(s.width(), s.height(), kWhite, unsigned(s.width()));
        Outputs fused, transfers;
        fused.Load(src);
        transfers.Load(src);
        ModBitmap::MakeMask(fused.source, kWhite, fused.mask, fused.inverse, fused.image);
        ModBitmap::MakeMaskByTransfers(transfers.source, kWhite, transfers.mask, transfers.inverse,
                                       transfers.image);
        ExpectSame(fused, transfers, PlainModel(src, kWhite, Colours()), std::to_string(s.width()));
    }
}

// The rules that key on one colour alone (no tolerance, everywhere, edges
// that stay opaque in the panels) come to the mask builder: its mask is the
// rule's, worked out the plain way.
TEST(FusedMask, ExactKeyRulesGiveTheRulesMask)
{
    using ModBitmap::Edges;
    using ModBitmap::KeyRule;
    std::vector<KeyRule> rules;
    for (const Color key : {kWhite, ModBitmap::kMagenta, kBlack})
        for (const Edges e : {Edges::Keep, Edges::Soft, Edges::ToKey}) {
            KeyRule r;
            r.key = key;
            r.edges = e;
            r.edgeDistance = e == Edges::ToKey ? 0 : 48;
            rules.push_back(r);
        }
    for (const KeyRule& rule : rules) {
        ASSERT_TRUE(rule.IsExactKey());
        const QImage src = Blocks(259, 140, rule.key, rule.key ^ unsigned(rule.edges));
        Outputs p;
        p.Load(src);
        ModBitmap::MakeMask(p.source, rule.key, p.mask, p.inverse, p.image);
        const keyruletest::Reference ref = keyruletest::ReferenceClassify(src, rule);
        const QImage mask = Kept(p.mask);
        int faults = 0;
        for (int y = 0; y < ref.h && faults < 3; ++y)
            for (int x = 0; x < ref.w && faults < 3; ++x) {
                const bool clear = ModBitmap::Transparent(ref.classes[std::size_t(y * ref.w + x)]);
                if (testsupport::ColorAt(mask, x, y) != (clear ? kWhite : kBlack)) {
                    ++faults;
                    ADD_FAILURE() << "key " << std::hex << rule.key << " edges " << int(rule.edges) << " at "
                                  << std::dec << x << "," << y;
                }
            }
    }
}

// The same panels again and again, at one size twice running (the old
// tiles written over in place) and at other sizes in between: each run is
// what a first run on fresh panels gives, and nothing of the run before
// shows through.
TEST(FusedMask, RepeatedRunsOnTheSamePanelsAcrossSizes)
{
    Outputs p;
    const QSize sizes[] = {{300, 200}, {300, 200}, {129, 517}, {300, 200}, {1, 1}, {640, 130}, {640, 130}};
    unsigned seed = 11;
    for (const QSize s : sizes) {
        const QImage src = Blocks(s.width(), s.height(), kWhite, ++seed);
        Outputs fresh;
        p.Load(src);
        fresh.Load(src);
        ModBitmap::MakeMask(p.source, kWhite, p.mask, p.inverse, p.image);
        ModBitmap::MakeMaskByTransfers(fresh.source, kWhite, fresh.mask, fresh.inverse, fresh.image);
        ExpectSame(p, fresh, PlainModel(src, kWhite, Colours()),
                   std::to_string(s.width()) + "x" + std::to_string(s.height()));
    }
    EXPECT_EQ(tk::LiveBitmaps(), 0);
}

// A second run on the same picture writes over the tiles of the first,
// which nothing else holds, instead of taking fresh ones. (A tile found
// wholly key or wholly not takes a buffer for the pass and hands it back
// unwritten, so every tile here holds both.)
TEST(FusedMask, ARepeatTakesNoFreshTiles)
{
    Outputs p;
    std::mt19937 rng(41u);
    std::uniform_int_distribution<int> percent(0, 99);
    const QImage src = MakeImage(520, 390, [&](int, int) { return percent(rng) < 40 ? kWhite : Color(0x336699); });
    p.Load(src);
    ModBitmap::MakeMask(p.source, kWhite, p.mask, p.inverse, p.image);
    const tk::TileAllocations before = tk::TileAllocationsSoFar();
    ModBitmap::MakeMask(p.source, kWhite, p.mask, p.inverse, p.image);
    EXPECT_EQ(tk::TileAllocationsSoFar().count, before.count);
    const Model m = PlainModel(src, kWhite, Colours());
    EXPECT_TRUE(Kept(p.mask) == m.mask);
    EXPECT_TRUE(Kept(p.inverse) == m.inverse);
    EXPECT_TRUE(Kept(p.image) == m.image);
}

// A run writes over the outputs' old tiles in place only where nothing
// else holds them: a snapshot taken before (as the history takes one)
// keeps what it showed.
TEST(FusedMask, ARerunLeavesSnapshotsOfTheOldOutputs)
{
    Outputs p;
    const QImage first = Blocks(300, 260, kWhite, 21u), second = Blocks(300, 260, kWhite, 22u);
    p.Load(first);
    ModBitmap::MakeMask(p.source, kWhite, p.mask, p.inverse, p.image);
    const tk::StdPicture held[] = {p.mask.Image(), p.inverse.Image(), p.image.Image()};
    const Model before = PlainModel(first, kWhite, Colours());
    p.Load(second);
    ModBitmap::MakeMask(p.source, kWhite, p.mask, p.inverse, p.image);
    EXPECT_TRUE(held[0].image() == before.mask);
    EXPECT_TRUE(held[1].image() == before.inverse);
    EXPECT_TRUE(held[2].image() == before.image);
    const Model after = PlainModel(second, kWhite, Colours());
    EXPECT_TRUE(Kept(p.mask) == after.mask);
    EXPECT_TRUE(Kept(p.inverse) == after.inverse);
    EXPECT_TRUE(Kept(p.image) == after.image);
}

// The cut-out shares the source's tiles that hold no key pixel: drawing on
// the source afterwards leaves the cut-out as it was.
TEST(FusedMask, DrawingOnTheSourceLaterLeavesTheOutputs)
{
    const QImage src = Blocks(400, 300, kWhite, 5u);
    Outputs p;
    p.Load(src);
    ModBitmap::MakeMask(p.source, kWhite, p.mask, p.inverse, p.image);
    const QImage mask = Kept(p.mask), inverse = Kept(p.inverse), image = Kept(p.image);
    p.source.Line(0, 0, 399, 299, tk::BoxFill::Filled, 0x3366CC);
    EXPECT_TRUE(Kept(p.mask) == mask);
    EXPECT_TRUE(Kept(p.inverse) == inverse);
    EXPECT_TRUE(Kept(p.image) == image);
    const Model m = PlainModel(src, kWhite, Colours());
    EXPECT_TRUE(image == m.image);
}

// Memory running out at any tile buffer: the three outputs are all made or
// all as the panels were cleared to, never one without the others; and the
// next run with memory works.
TEST(FusedMask, OutOfTileMemoryAllOrNothing)
{
    const QImage src = Blocks(520, 390, kWhite, 9u);
    const Model want = PlainModel(src, kWhite, Colours());
    bool sawNone = false, sawAll = false;
    for (const std::int64_t n : {0, 1, 2, 5, 17, 40, 41, 60, 90, 200, 100000}) {
        Outputs p;
        p.Load(src);
        const QImage before[] = {Kept(p.mask), Kept(p.inverse), Kept(p.image)};
        tk::RefuseTileBuffersAfter(n);
        EXPECT_NO_THROW(ModBitmap::MakeMask(p.source, kWhite, p.mask, p.inverse, p.image)) << n;
        tk::RefuseTileBuffersAfter(-1);
        const bool made = Kept(p.mask) == want.mask;
        EXPECT_EQ(Kept(p.inverse) == want.inverse, made) << n;
        EXPECT_EQ(Kept(p.image) == want.image, made) << n;
        if (!made) {
            sawNone = true;
            // Each as the run found it, or cleared at the source's size
            // when it got that far.
            int k = 0;
            for (const tk::Panel* out : {&p.mask, &p.inverse, &p.image}) {
                const QImage kept = Kept(*out);
                if (kept == before[k++])
                    continue;
                ASSERT_EQ(kept.size(), src.size()) << n;
                const std::uint32_t cleared = tk::ToStored(out->BackColor());
                bool plain = true;
                for (int y = 0; y < kept.height() && plain; ++y)
                    for (int x = 0; x < kept.width() && plain; ++x)
                        plain = testsupport::WordAt(kept, x, y) == cleared;
                EXPECT_TRUE(plain) << n << " " << out->Name().toStdString();
            }
        }
        sawAll = sawAll || made;
        EXPECT_EQ(tk::LiveBitmaps(), 0);
    }
    EXPECT_TRUE(sawNone);
    EXPECT_TRUE(sawAll);
}

// A watcher of the transfers is told the steps the one pass stands for, in
// the order of the derivation, each with its panel as that step leaves it.
class Steps : public tk::TransferSink {
public:
    struct Row {
        tk::TransferKind kind;
        const QWidget* dest;
        const QWidget* source;
        std::uint32_t rop;
        QImage after;
    };
    explicit Steps(const tk::Panel& image) : image_(image) {}
    void Before(const tk::Transfer&) override { ++depth_; }
    void After(const tk::Transfer& t, bool done) override
    {
        if (--depth_ == 0 && done)
            rows.push_back({t.kind, t.dest, t.source, t.rop, t.dest == image_.Widget() ? Kept(image_) : QImage()});
    }
    std::vector<Row> rows;

private:
    const tk::Panel& image_;
    int depth_ = 0;
};

TEST(FusedMask, AWatcherSeesTheStepsOfTheDerivation)
{
    const QImage src = Blocks(300, 140, kWhite, 4u);
    Outputs p;
    p.Load(src);
    Steps steps(p.image);
    tk::SetTransferSink(&steps);
    ModBitmap::MakeMask(p.source, kWhite, p.mask, p.inverse, p.image);
    tk::SetTransferSink(nullptr);
    std::vector<Steps::Row> rows;
    for (const Steps::Row& r : steps.rows)
        if (r.kind != tk::TransferKind::Picture)
            rows.push_back(r);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].kind, tk::TransferKind::KeyMask);
    EXPECT_EQ(rows[0].dest, p.mask.Widget());
    EXPECT_EQ(rows[0].source, p.source.Widget());
    EXPECT_EQ(rows[1].dest, p.inverse.Widget());
    EXPECT_EQ(rows[1].source, p.mask.Widget());
    EXPECT_EQ(rows[1].rop, tk::NOTSRCCOPY);
    EXPECT_EQ(rows[2].dest, p.image.Widget());
    EXPECT_EQ(rows[2].source, p.source.Widget());
    EXPECT_EQ(rows[2].rop, tk::SRCCOPY);
    EXPECT_TRUE(rows[2].after == src.convertToFormat(QImage::Format_RGB32)) << "the cut-out starts as the picture";
    EXPECT_EQ(rows[3].source, p.inverse.Widget());
    EXPECT_EQ(rows[3].rop, tk::SRCAND);
    const Model m = PlainModel(src, kWhite, Colours());
    EXPECT_TRUE(rows[3].after == m.image);
    EXPECT_TRUE(Kept(p.mask) == m.mask);
    EXPECT_TRUE(Kept(p.inverse) == m.inverse);
}

} // namespace
