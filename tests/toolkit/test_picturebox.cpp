// SPDX-License-Identifier: MIT
// Picture panels: background picture and kept image, sizes, box drawing,
// scaled painting, colours, mouse events, pointers and repaints.

#include "support/paintspy.h"
#include "support/panels.h"
#include "toolkit/errors.h"
#include "toolkit/gdi.h"
#include "toolkit/internal/tiledimage.h"
#include "toolkit/limits.h"
#include "toolkit/picturebox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPalette>
#include <QTest>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

using namespace tk;
using testsupport::ColorAt;
using testsupport::Kept;
using testsupport::MakeImage;
using testsupport::PanelColor;
using testsupport::PaintSpy;
using testsupport::WordAt;
using testsupport::kBlue;
using testsupport::kGreen;
using testsupport::kRed;

namespace {

constexpr Color kGrey = 0xE0E0E0;

// Distinct in every pixel of pictures up to 256 x 256.
Color Ramp(int x, int y)
{
    return Color(0x400000 + x + (y << 8));
}

std::vector<Color> Pixels(const QImage& img)
{
    std::vector<Color> v;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            v.push_back(ColorAt(img, x, y));
    return v;
}
std::vector<Color> Pixels(const PictureBox& p)
{
    return Pixels(Kept(p));
}

bool AllOpaque(const QImage& img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((WordAt(img, x, y) >> 24) != 0xFFu)
                return false;
    return true;
}

// A w x h panel with AutoSize off, showing f as its picture.
void Fill(PictureBox& p, int w, int h, const std::function<Color(int, int)>& f)
{
    p.SetAutoSize(false);
    p.SetWidth(w);
    p.SetHeight(h);
    p.SetPicture(StdPicture(MakeImage(w, h, f)));
}

} // namespace

// ---- The panel interface ---------------------------------------------------

// A panel of its own is a panel widget without a parent, in the colours
// asked for; through the interface it is the same widget, under its name.
TEST(PanelInterface, NewPanelIsAParentlessWidgetInItsColours)
{
    const std::unique_ptr<Panel> panel = NewPanel(kGreen, kRed);
    PictureBox* box = PictureBox::Of(panel.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Widget(), static_cast<QWidget*>(box));
    EXPECT_EQ(box->parentWidget(), nullptr);
    EXPECT_EQ(panel->BackColor(), kGreen);
    EXPECT_EQ(panel->ForeColor(), kRed);
    EXPECT_EQ(panel->Width(), 0);
    box->setObjectName(QStringLiteral("PicMask"));
    EXPECT_EQ(panel->Name(), QStringLiteral("PicMask"));
    panel->SetWidth(3);
    panel->SetHeight(2);
    EXPECT_EQ(box->size(), QSize(3, 2));
    EXPECT_EQ(PanelColor(*panel, 2, 1), kGreen);
    // The defaults are the panel widget's own.
    const std::unique_ptr<Panel> plain = NewPanel();
    EXPECT_EQ(plain->BackColor(), kWhite);
    EXPECT_EQ(plain->ForeColor(), kBlack);
}

// ---- Picture, Image and Cls -------------------------------------------------

TEST(PanelPicture, PictureImageAndClsAreDistinctSnapshots)
{
    PictureBox p(nullptr, kGreen);
    EXPECT_EQ(p.Picture().Handle(), 0);
    EXPECT_TRUE(p.Image().IsEmpty());

    const QImage source = MakeImage(6, 4, Ramp);
    p.SetAutoSize(true);
    p.SetPicture(StdPicture(source));
    EXPECT_NE(p.Picture().Handle(), 0);
    // Nothing is copied until someone writes.
    EXPECT_EQ(p.Picture().image().constBits(), source.constBits());
    EXPECT_EQ(p.Image().image().constBits(), source.constBits());

    const StdPicture before = p.Image();
    p.Line(1, 1, 3, 2, BoxFill::Filled, kRed);
    EXPECT_EQ(PanelColor(p, 2, 1), kRed);
    EXPECT_NE(Kept(p).constBits(), source.constBits());
    // The picture, the earlier snapshot and the caller's image keep theirs.
    EXPECT_EQ(Pixels(p.Picture().image()), Pixels(source));
    EXPECT_EQ(Pixels(before.image()), Pixels(source));
    EXPECT_EQ(ColorAt(source, 2, 1), Ramp(2, 1));
    EXPECT_EQ(p.Picture().image().cacheKey(), source.cacheKey());

    // A snapshot does not follow later drawing.
    const StdPicture drawn = p.Image();
    p.Line(0, 0, 0, 0, BoxFill::Filled, kBlue);
    EXPECT_EQ(ColorAt(drawn.image(), 0, 0), Ramp(0, 0));
    EXPECT_EQ(PanelColor(p, 0, 0), kBlue);

    p.Cls();
    EXPECT_EQ(Pixels(p), Pixels(source));
    EXPECT_EQ(ColorAt(drawn.image(), 2, 1), kRed);
}

// Panels cleared to the same colour at the same size share what the clear
// made until one of them draws: drawing on one never shows on another, nor
// on a panel cleared alike afterwards, and a snapshot keeps what it saw.
TEST(PanelPicture, PanelsClearedAlikeKeepTheirDrawingApart)
{
    constexpr int W = 3 * kTileSide + 5, H = 2 * kTileSide + 7;
    PictureBox a, b;
    for (PictureBox* p : {&a, &b}) {
        p->SetWidth(W);
        p->SetHeight(H);
        p->SetBackColor(kBlue);
    }
    const StdPicture before = b.Image();
    a.Line(10, 10, 20, 20, BoxFill::Filled, kRed);
    b.Line(float(W - 3), float(H - 3), float(W - 1), float(H - 1), BoxFill::Filled, kGreen);
    PictureBox c;
    c.SetWidth(W);
    c.SetHeight(H);
    c.SetBackColor(kBlue);
    for (const auto& [x, y] : {std::pair{15, 15}, std::pair{W - 2, H - 2}}) {
        const bool inA = x < 100, inB = !inA;
        EXPECT_EQ(PanelColor(a, x, y), inA ? kRed : kBlue) << x << "," << y;
        EXPECT_EQ(PanelColor(b, x, y), inB ? kGreen : kBlue) << x << "," << y;
        EXPECT_EQ(PanelColor(c, x, y), kBlue) << x << "," << y;
        EXPECT_EQ(ColorAt(before.image(), x, y), kBlue) << x << "," << y;
    }
}

// The cycle of a drag: copy the background in, draw on the working panel,
// make its image its picture, and let a view take that picture. On a panel
// of many tiles a cycle makes a private copy of the one tile it draws on
// and nothing else, and every snapshot keeps its own pixels.
TEST(PanelPicture, ADragCycleCopiesOnlyTheTileItDrawsOn)
{
    constexpr int W = 5 * kTileSide, H = 3 * kTileSide;
    PictureBox work, view;
    for (PictureBox* p : {&work, &view})
        p->SetAutoSize(true);
    work.SetWidth(W);
    work.SetHeight(H);
    PictureBox source;
    source.SetAutoSize(true);
    source.SetPicture(StdPicture(MakeImage(W, H, Ramp)));

    constexpr std::uint64_t kTileBytes = std::uint64_t(kTileSide) * kTileSide * 4;
    std::vector<std::pair<StdPicture, Color>> snapshots;
    for (int move = 0; move < 12; ++move) {
        const TileAllocations before = TileAllocationsSoFar();
        const Color pen = Color(0x010203 * (move + 1));
        const int at = 2 + 40 * (move % 3); // inside the first tile
        BitBlt(work.hDC(), 0, 0, W, H, source.hDC(), 0, 0, SRCCOPY);
        work.Line(float(at), 2, float(at + 7), 9, BoxFill::Filled, pen);
        work.SetPicture(work.Image());
        view.SetPicture(StdPicture());
        view.SetPicture(work.Picture());
        if (move % 4 == 0)
            snapshots.emplace_back(work.Image(), pen); // held on to, as a clipboard would
        const TileAllocations after = TileAllocationsSoFar();
        if (move > 0) { // the first cycle also makes the view's background tiles
            EXPECT_EQ(after.count - before.count, 1u) << "move " << move;
            EXPECT_EQ(after.bytes - before.bytes, kTileBytes) << "move " << move;
        }
        EXPECT_EQ(PanelColor(view, at, 2), pen);
        EXPECT_EQ(PanelColor(view, at + 8, 2), Ramp(at + 8, 2));
        EXPECT_EQ(PanelColor(view, W - 1, H - 1), Ramp(W - 1, H - 1));
    }
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
        const auto& [picture, pen] = snapshots[i];
        const int at = 2 + 40 * int((4 * i) % 3);
        EXPECT_EQ(ColorAt(picture.image(), at + 3, 5), pen);
        EXPECT_EQ(ColorAt(picture.image(), 200, 20), Ramp(200, 20));
    }
}

TEST(PanelPicture, AutoSizeAndTheEmptyPicture)
{
    const QImage pic = MakeImage(6, 4, Ramp);
    struct Case {
        const char* name;
        bool autoSize;
        bool empty;
        int w, h; // size afterwards; the panel starts 10 x 3
    };
    const std::vector<Case> cases = {
        {"AutoSize on takes the picture's size", true, false, 6, 4},
        {"AutoSize off keeps the size", false, false, 10, 3},
        {"empty picture, AutoSize on", true, true, 10, 3},
        {"empty picture, AutoSize off", false, true, 10, 3},
    };
    for (const Case& c : cases) {
        PictureBox p(nullptr, kGreen);
        p.SetWidth(10);
        p.SetHeight(3);
        p.Line(0, 0, 9, 2, BoxFill::Filled, kRed); // drawing the restart must drop
        p.SetAutoSize(c.autoSize);
        p.SetPicture(c.empty ? StdPicture() : StdPicture(pic));
        EXPECT_EQ(p.Width(), c.w) << c.name;
        EXPECT_EQ(p.Height(), c.h) << c.name;
        EXPECT_EQ(p.ScaleWidth(), c.w) << c.name;
        EXPECT_EQ(p.ScaleHeight(), c.h) << c.name;
        EXPECT_EQ(p.width(), c.w) << c.name << " (widget)";
        EXPECT_EQ(p.height(), c.h) << c.name << " (widget)";
        EXPECT_EQ(p.Picture().Handle() == 0, c.empty) << c.name;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const Color want = !c.empty && x < 6 && y < 4 ? Ramp(x, y) : kGreen;
                ASSERT_EQ(PanelColor(p, x, y), want) << c.name << " at " << x << "," << y;
            }
    }

    // Turning AutoSize on afterwards sizes the panel to the picture it has.
    PictureBox late;
    late.SetWidth(2);
    late.SetHeight(9);
    late.SetPicture(StdPicture(pic));
    late.SetAutoSize(true);
    EXPECT_EQ(late.Width(), 6);
    EXPECT_EQ(late.Height(), 4);
    EXPECT_EQ(Pixels(late), Pixels(pic));
}

// ---- sizes ------------------------------------------------------------------

TEST(PanelSize, ResizeKeepsTheOverlapAndFillsWithBackColor)
{
    struct Case {
        int w, h;
    };
    // From 7 x 5: grow and shrink each side, both, and cross.
    const std::vector<Case> cases = {{10, 5}, {4, 5}, {7, 8}, {7, 2}, {3, 9}, {12, 12}, {1, 1}, {7, 5}};
    for (const Case& c : cases) {
        PictureBox p(nullptr, kGreen);
        Fill(p, 7, 5, Ramp);
        p.Line(0, 0, 6, 4, BoxFill::Outline, kRed); // kept drawing survives too
        auto was = [](int x, int y) { return x == 0 || y == 0 || x == 6 || y == 4 ? kRed : Ramp(x, y); };
        p.SetWidth(c.w);
        p.SetHeight(c.h);
        ASSERT_EQ(Kept(p).size(), QSize(c.w, c.h));
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_EQ(PanelColor(p, x, y), x < 7 && y < 5 ? was(x, y) : kGreen)
                    << c.w << "x" << c.h << " at " << x << "," << y;
        EXPECT_TRUE(AllOpaque(Kept(p)));
    }
}

TEST(PanelSize, ZeroSideKeepsTheOtherAndRefusalsChangeNothing)
{
    PictureBox p(nullptr, kGreen);
    Fill(p, 7, 5, Ramp);
    p.SetWidth(0);
    EXPECT_EQ(p.Width(), 0);
    EXPECT_EQ(p.Height(), 5);
    EXPECT_TRUE(p.Image().IsEmpty());
    p.SetWidth(3);
    EXPECT_EQ(Kept(p).size(), QSize(3, 5));
    EXPECT_EQ(PanelColor(p, 2, 4), kGreen);

    Fill(p, 7, 5, Ramp);
    const std::vector<Color> before = Pixels(p);
    struct Case {
        const char* name;
        int w, h;
    };
    const std::vector<Case> refused = {
        {"negative width", -1, 5},
        {"negative height", 7, -1},
        {"side past the limit", kMaxSide + 1, 5},
        {"too many pixels", kMaxSide, int(kMaxPixels / kMaxSide) + 1},
    };
    for (const Case& c : refused) {
        EXPECT_THROW(
            {
                p.SetWidth(c.w);
                p.SetHeight(c.h);
            },
            ToolkitError)
            << c.name;
        // The refused side is not taken; an accepted first side may be.
        p.SetWidth(7);
        p.SetHeight(5);
        EXPECT_EQ(p.Width(), 7) << c.name;
        EXPECT_EQ(p.Height(), 5) << c.name;
    }
    EXPECT_THROW(p.SetWidth(-5), ToolkitError);
    EXPECT_EQ(p.Width(), 7);
    EXPECT_EQ(Pixels(p), before);
}

// ---- box drawing ------------------------------------------------------------

namespace {

struct Box {
    const char* name;
    float x1, y1, x2, y2;
    long long l, t, r, b; // the corners after rounding, ordered
};

// On a 12 x 9 panel. Corners round to nearest, halves to even.
const std::vector<Box>& Boxes()
{
    constexpr float kHuge = 1e30f;
    constexpr long long kMin = std::numeric_limits<std::int32_t>::min();
    constexpr long long kMax = std::numeric_limits<std::int32_t>::max();
    static const std::vector<Box> boxes = {
        {"inside", 3, 2, 8, 6, 3, 2, 8, 6},
        {"corners reversed", 8, 6, 3, 2, 3, 2, 8, 6},
        {"single dot", 5, 5, 5, 5, 5, 5, 5, 5},
        {"horizontal line", 2, 4, 9, 4, 2, 4, 9, 4},
        {"vertical line", 6, 1, 6, 7, 6, 1, 6, 7},
        {"two by two", 4, 4, 5, 5, 4, 4, 5, 5},
        {"the panel's border", 0, 0, 11, 8, 0, 0, 11, 8},
        {"past top-left", -3, -2, 4, 3, -3, -2, 4, 3},
        {"past bottom-right", 9, 5, 20, 20, 9, 5, 20, 20},
        {"around the panel", -5, -5, 30, 30, -5, -5, 30, 30},
        {"across the panel sideways", -5, 3, 30, 5, -5, 3, 30, 5},
        {"line crossing the panel", 4, -3, 4, 20, 4, -3, 4, 20},
        {"dot outside", 20, 20, 20, 20, 20, 20, 20, 20},
        {"halves to even", 2.5f, 3.5f, 6.5f, 7.5f, 2, 4, 6, 8},
        {"huge", -kHuge, -kHuge, kHuge, kHuge, kMin, kMin, kMax, kMax},
    };
    return boxes;
}

std::set<std::pair<int, int>> BoxPixels(const Box& b, BoxFill fill, int w, int h)
{
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (x < b.l || x > b.r || y < b.t || y > b.b)
                continue;
            if (fill == BoxFill::Filled || x == b.l || x == b.r || y == b.t || y == b.b)
                s.insert({x, y});
        }
    return s;
}

} // namespace

// Each pixel of the figure is inverted exactly once: the changed pixels are
// exactly the figure's, each now the inverse of what it was.
TEST(PanelLine, InvertTouchesEachFigurePixelExactlyOnce)
{
    for (BoxFill fill : {BoxFill::Outline, BoxFill::Filled}) {
        for (const Box& b : Boxes()) {
            PictureBox p;
            Fill(p, 12, 9, Ramp);
            p.SetDrawMode(DrawMode::Invert);
            p.Line(b.x1, b.y1, b.x2, b.y2, fill);
            const auto figure = BoxPixels(b, fill, 12, 9);
            const char* kind = fill == BoxFill::Filled ? "filled" : "outline";
            int changed = 0;
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 12; ++x) {
                    const Color now = PanelColor(p, x, y);
                    changed += now != Ramp(x, y);
                    ASSERT_EQ(now, figure.count({x, y}) ? (~Ramp(x, y) & 0xFFFFFFu) : Ramp(x, y))
                        << kind << " " << b.name << " at " << x << "," << y;
                }
            EXPECT_EQ(changed, int(figure.size())) << kind << " " << b.name;
            EXPECT_TRUE(AllOpaque(Kept(p))) << kind << " " << b.name;
        }
    }
}

// The same box drawn twice in Invert mode restores the panel, in both styles.
TEST(PanelLine, InvertTwiceRestores)
{
    for (DrawStyle style : {DrawStyle::Solid, DrawStyle::Dot}) {
        for (BoxFill fill : {BoxFill::Outline, BoxFill::Filled}) {
            for (const Box& b : Boxes()) {
                PictureBox p;
                Fill(p, 12, 9, Ramp);
                p.SetDrawMode(DrawMode::Invert);
                p.SetDrawStyle(style);
                const std::vector<Color> before = Pixels(p);
                p.Line(b.x1, b.y1, b.x2, b.y2, fill);
                // The dot pattern starts on at the first corner, so even a
                // dotted dot shows when that corner is inside the panel.
                const bool cornerInside = b.l >= 0 && b.t >= 0 && b.l < 12 && b.t < 9;
                if ((style == DrawStyle::Solid || cornerInside) && !BoxPixels(b, fill, 12, 9).empty()) {
                    EXPECT_NE(Pixels(p), before) << b.name << " drew nothing";
                }
                p.Line(b.x1, b.y1, b.x2, b.y2, fill);
                EXPECT_EQ(Pixels(p), before) << b.name << (style == DrawStyle::Dot ? " dotted" : " solid")
                                             << (fill == BoxFill::Filled ? " filled" : " outline");
            }
        }
    }
}

// A dotted outline shows on each side both drawn and skipped pixels, on a
// white and on a black panel, with the pen and when inverting.
TEST(PanelLine, DottedOutlineIsVisibleOnEachSide)
{
    struct Case {
        const char* name;
        Color back, pen;
        DrawMode mode;
    };
    const std::vector<Case> cases = {
        {"black pen on white", kWhite, kBlack, DrawMode::CopyPen},
        {"white pen on black", kBlack, kWhite, DrawMode::CopyPen},
        {"invert on white", kWhite, kBlack, DrawMode::Invert},
        {"invert on black", kBlack, kWhite, DrawMode::Invert},
    };
    const Box box{"frame", 1, 1, 14, 10, 1, 1, 14, 10};
    const auto outline = BoxPixels(box, BoxFill::Outline, 16, 12);
    for (const Case& c : cases) {
        PictureBox p(nullptr, c.back, c.pen);
        p.SetWidth(16);
        p.SetHeight(12);
        p.SetDrawStyle(DrawStyle::Dot);
        p.SetDrawMode(c.mode);
        p.Line(box.x1, box.y1, box.x2, box.y2, BoxFill::Outline);
        // top, bottom, left, right: on and off counts, corners excluded
        int on[4] = {}, off[4] = {};
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool changed = PanelColor(p, x, y) != c.back;
                if (!outline.count({x, y})) {
                    ASSERT_FALSE(changed) << c.name << " off the outline at " << x << "," << y;
                    continue;
                }
                if (changed) {
                    ASSERT_EQ(PanelColor(p, x, y), c.pen) << c.name << " at " << x << "," << y;
                }
                const bool corner = (x == 1 || x == 14) && (y == 1 || y == 10);
                if (corner)
                    continue;
                const int side = y == 1 ? 0 : y == 10 ? 1 : x == 1 ? 2 : 3;
                (changed ? on : off)[side]++;
            }
        for (int side = 0; side < 4; ++side) {
            EXPECT_GT(on[side], 0) << c.name << " side " << side;
            EXPECT_GT(off[side], 0) << c.name << " side " << side;
        }
    }
}

TEST(PanelLine, PenFilledBoxIncludesBothCorners)
{
    struct Case {
        const char* name;
        float x1, y1, x2, y2;
        DrawStyle style;
        std::optional<Color> color;
        Color expected;
    };
    const std::vector<Case> cases = {
        {"given colour", 2, 3, 5, 7, DrawStyle::Solid, kRed, kRed},
        {"corners reversed", 5, 7, 2, 3, DrawStyle::Solid, kRed, kRed},
        {"solid even when dotted", 2, 3, 5, 7, DrawStyle::Dot, kRed, kRed},
        {"ForeColor without a colour", 2, 3, 5, 7, DrawStyle::Solid, std::nullopt, kBlue},
        {"system colour code", 2, 3, 5, 7, DrawStyle::Solid, kSysWindowText, ResolveColor(kSysWindowText)},
    };
    for (const Case& c : cases) {
        PictureBox p(nullptr, kGreen, kBlue);
        Fill(p, 9, 10, Ramp);
        p.SetDrawStyle(c.style);
        p.Line(c.x1, c.y1, c.x2, c.y2, BoxFill::Filled, c.color);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 9; ++x) {
                const bool inside = x >= 2 && x <= 5 && y >= 3 && y <= 7;
                ASSERT_EQ(PanelColor(p, x, y), inside ? c.expected : Ramp(x, y))
                    << c.name << " at " << x << "," << y;
            }
        EXPECT_TRUE(AllOpaque(Kept(p))) << c.name;
    }
}

TEST(PanelLine, SolidOutlineInPenColour)
{
    PictureBox p(nullptr, kGreen, kBlue);
    Fill(p, 12, 9, Ramp);
    const Box& b = Boxes()[7]; // past top-left
    p.Line(b.x1, b.y1, b.x2, b.y2, BoxFill::Outline);
    const auto outline = BoxPixels(b, BoxFill::Outline, 12, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(PanelColor(p, x, y), outline.count({x, y}) ? kBlue : Ramp(x, y)) << x << "," << y;
}

// ---- scaled painting ----------------------------------------------------------

namespace {

// Nearest neighbour: each panel pixel takes the picture pixel under its
// centre; nothing where that falls outside the picture or the source region.
std::vector<Color> PaintModel(std::vector<Color> px, int pw, int ph, const QImage& pic, long long x1, long long y1,
                              long long w1, long long h1, long long x2, long long y2, long long w2, long long h2)
{
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            const long long i = x - x1, j = y - y1;
            if (i < 0 || j < 0 || i >= w1 || j >= h1)
                continue;
            const long long sx = (long long)std::floor(double(x2) + (double(i) + 0.5) * double(w2) / double(w1));
            const long long sy = (long long)std::floor(double(y2) + (double(j) + 0.5) * double(h2) / double(h1));
            if (sx < 0 || sy < 0 || sx >= pic.width() || sy >= pic.height())
                continue;
            px[std::size_t(y * pw + x)] = ColorAt(pic, int(sx), int(sy));
        }
    return px;
}

} // namespace

TEST(PanelPaintPicture, NearestNeighbourClippedToThePicture)
{
    struct Case {
        const char* name;
        int pw, ph; // the picture
        int w, h;   // the panel
        int x1, y1, w1, h1, x2, y2, w2, h2;
    };
    const std::vector<Case> cases = {
        {"tall picture into the thumbnail", 64, 128, 32, 32, 0, 0, 32, 32, -32, 0, 128, 128},
        {"wide picture into the thumbnail", 128, 64, 32, 32, 0, 0, 32, 32, 0, -32, 128, 128},
        {"enlarged twice", 3, 2, 9, 6, 1, 1, 6, 4, 0, 0, 3, 2},
        {"by three", 4, 4, 13, 13, 0, 0, 12, 12, 0, 0, 4, 4},
        {"source past right and bottom", 4, 4, 10, 10, 0, 0, 8, 8, 2, 2, 4, 4},
        {"source before left and top", 4, 4, 10, 10, 1, 1, 8, 8, -2, -2, 4, 4},
        {"destination partly outside", 4, 4, 5, 5, -2, -1, 8, 8, 0, 0, 4, 4},
        {"shrunk unevenly", 30, 20, 16, 16, 3, 2, 7, 9, 1, 1, 27, 17},
        {"whole picture, same size", 6, 5, 8, 8, 1, 2, 6, 5, 0, 0, 6, 5},
        {"source wholly outside", 4, 4, 8, 8, 0, 0, 8, 8, 10, 10, 4, 4},
        // Sizes at the ends of the int range must neither overflow nor hang.
        {"huge destination", 4, 4, 8, 8, 0, 0, INT_MAX, INT_MAX, 0, 0, 4, 4},
        {"huge destination from far off", 4, 4, 8, 8, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 4, 4},
        {"huge source from far off", 4, 4, 8, 8, 0, 0, 8, 8, INT_MIN, INT_MIN, INT_MAX, INT_MAX},
        {"huge source", 4, 4, 8, 8, 0, 0, 8, 8, 0, 0, INT_MAX, INT_MAX},
    };
    for (const Case& c : cases) {
        const QImage pic = MakeImage(c.pw, c.ph, Ramp);
        PictureBox p(nullptr, kGrey);
        p.SetWidth(c.w);
        p.SetHeight(c.h);
        const std::vector<Color> want =
            PaintModel(Pixels(p), c.w, c.h, pic, c.x1, c.y1, c.w1, c.h1, c.x2, c.y2, c.w2, c.h2);
        p.PaintPicture(StdPicture(pic), c.x1, c.y1, c.w1, c.h1, c.x2, c.y2, c.w2, c.h2);
        EXPECT_EQ(Pixels(p), want) << c.name;
        EXPECT_TRUE(AllOpaque(Kept(p))) << c.name;
    }
}

// The model above is checked here on two cases worked by hand.
TEST(PanelPaintPicture, WorkedExamples)
{
    // 64 x 128 into 32 x 32 from the 128 x 128 square around it: 16 wide
    // from x = 8, every row.
    PictureBox thumb(nullptr, kGrey);
    thumb.SetWidth(32);
    thumb.SetHeight(32);
    const QImage tall = MakeImage(64, 128, Ramp);
    thumb.PaintPicture(StdPicture(tall), 0, 0, 32, 32, -32, 0, 128, 128);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool drawn = x >= 8 && x < 24;
            ASSERT_EQ(PanelColor(thumb, x, y) != kGrey, drawn) << x << "," << y;
        }
    // Every fourth column and row of the picture, from the block's centre.
    EXPECT_EQ(PanelColor(thumb, 8, 0), Ramp(2, 2));
    EXPECT_EQ(PanelColor(thumb, 9, 1), Ramp(6, 6));
    EXPECT_EQ(PanelColor(thumb, 23, 31), Ramp(62, 126));

    // Enlarged twice: each picture pixel becomes a 2 x 2 block.
    PictureBox big(nullptr, kGrey);
    big.SetWidth(6);
    big.SetHeight(4);
    const QImage small = MakeImage(3, 2, Ramp);
    big.PaintPicture(StdPicture(small), 0, 0, 6, 4, 0, 0, 3, 2);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(PanelColor(big, x, y), Ramp(x / 2, y / 2)) << x << "," << y;
}

TEST(PanelPaintPicture, NothingForEmptyPicturesOrSizes)
{
    PictureBox p(nullptr, kGrey);
    p.SetWidth(8);
    p.SetHeight(8);
    const StdPicture pic(MakeImage(4, 4, Ramp));
    p.PaintPicture(StdPicture(), 0, 0, 8, 8, 0, 0, 4, 4);
    p.PaintPicture(pic, 0, 0, 0, 8, 0, 0, 4, 4);
    p.PaintPicture(pic, 0, 0, 8, -8, 0, 0, 4, 4);
    p.PaintPicture(pic, 0, 0, 8, 8, 0, 0, 0, 4);
    p.PaintPicture(pic, 0, 0, 8, 8, 0, 0, 4, -1);
    p.PaintPicture(pic, 8, 0, 8, 8, 0, 0, 4, 4);
    for (Color c : Pixels(p))
        ASSERT_EQ(c, kGrey);
}

// Painting a panel's own image onto itself reads the image as it was.
TEST(PanelPaintPicture, OwnImageOntoItself)
{
    PictureBox p;
    Fill(p, 8, 6, Ramp);
    p.PaintPicture(p.Image(), 1, 1, 8, 6, 0, 0, 8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(PanelColor(p, x, y), x >= 1 && y >= 1 ? Ramp(x - 1, y - 1) : Ramp(x, y)) << x << "," << y;
}

// ---- colours ------------------------------------------------------------------

TEST(PanelColours, SettingBackColorClears)
{
    PictureBox p(nullptr, kGreen);
    p.SetWidth(6);
    p.SetHeight(5);
    p.Line(1, 1, 4, 3, BoxFill::Filled, kRed);
    p.SetBackColor(kBlue);
    EXPECT_EQ(p.BackColor(), kBlue);
    for (Color c : Pixels(p))
        ASSERT_EQ(c, kBlue);

    // With a picture smaller than the panel: the picture over the colour.
    p.SetPicture(StdPicture(MakeImage(3, 2, Ramp)));
    p.Line(0, 0, 5, 4, BoxFill::Filled, kRed);
    p.SetBackColor(kGrey);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(PanelColor(p, x, y), x < 3 && y < 2 ? Ramp(x, y) : kGrey) << x << "," << y;
}

TEST(PanelColours, SystemColourCodesResolveFromThePalette)
{
    const QPalette saved = QApplication::palette();
    QPalette pal = saved;
    pal.setColor(QPalette::Base, QColor(1, 2, 3));
    pal.setColor(QPalette::Text, QColor(4, 5, 6));
    pal.setColor(QPalette::Button, QColor(7, 8, 9));
    pal.setColor(QPalette::ButtonText, QColor(10, 11, 12));
    QApplication::setPalette(pal);

    struct Case {
        Color code, expected;
    };
    const std::vector<Case> cases = {
        {kSysWindowBackground, 0x030201}, {kSysWindowText, 0x060504}, {kSysButtonFace, 0x090807},
        {kSysButtonText, 0x0C0B0A},       {0x12345678, 0x345678}, // not a system code: only the colour bits
        {0x00ABCDEF, 0xABCDEF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveColor(c.code), c.expected) << std::hex << c.code;
        PictureBox p(nullptr, c.code, c.code);
        p.SetWidth(2);
        p.SetHeight(2);
        EXPECT_EQ(p.BackColor(), c.expected) << std::hex << c.code;
        EXPECT_EQ(p.ForeColor(), c.expected) << std::hex << c.code;
        EXPECT_EQ(PanelColor(p, 1, 1), c.expected) << std::hex << c.code;
        p.SetBackColor(kGreen);
        p.SetBackColor(c.code);
        EXPECT_EQ(p.BackColor(), c.expected) << std::hex << c.code;
        EXPECT_EQ(PanelColor(p, 0, 0), c.expected) << std::hex << c.code;
    }
    QApplication::setPalette(saved);
}

// ---- mouse ----------------------------------------------------------------------

namespace {

struct MouseRecord {
    char kind; // 'D', 'M', 'U'
    int button, shift;
    float x, y;
    bool operator==(const MouseRecord&) const = default;
};

std::ostream& operator<<(std::ostream& os, const MouseRecord& r)
{
    return os << r.kind << " button " << r.button << " shift " << r.shift << " at " << r.x << "," << r.y;
}

} // namespace

TEST(PanelMouse, EventsReportButtonShiftAndPosition)
{
    PictureBox p;
    p.SetWidth(40);
    p.SetHeight(30);
    std::vector<MouseRecord> got;
    QObject::connect(&p, &PictureBox::MouseDown, [&](int b, int s, float x, float y) {
        got.push_back({'D', b, s, x, y});
    });
    QObject::connect(&p, &PictureBox::MouseMove, [&](int b, int s, float x, float y) {
        got.push_back({'M', b, s, x, y});
    });
    QObject::connect(&p, &PictureBox::MouseUp, [&](int b, int s, float x, float y) {
        got.push_back({'U', b, s, x, y});
    });

    struct Case {
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons held;
        Qt::KeyboardModifiers mods;
        QPointF pos;
        std::optional<MouseRecord> expected;
    };
    const auto none = Qt::NoModifier;
    const std::vector<Case> cases = {
        {QEvent::MouseButtonPress,
         Qt::LeftButton,
         Qt::LeftButton,
         none,
         {3.25, 4.5},
         MouseRecord{'D', 1, 0, 3.25f, 4.5f}},
        {QEvent::MouseButtonPress,
         Qt::RightButton,
         Qt::RightButton,
         Qt::ShiftModifier,
         {7, 8},
         MouseRecord{'D', 2, 1, 7, 8}},
        {QEvent::MouseButtonPress,
         Qt::MiddleButton,
         Qt::MiddleButton,
         Qt::ControlModifier,
         {1, 2},
         MouseRecord{'D', 4, 2, 1, 2}},
        {QEvent::MouseButtonPress,
         Qt::LeftButton,
         Qt::LeftButton,
         Qt::AltModifier,
         {0, 0},
         MouseRecord{'D', 1, 4, 0, 0}},
        {QEvent::MouseButtonPress,
         Qt::LeftButton,
         Qt::LeftButton,
         Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier,
         {5, 5},
         MouseRecord{'D', 1, 7, 5, 5}},
        {QEvent::MouseMove,
         Qt::NoButton,
         Qt::NoButton,
         none,
         {10.5, 11.75},
         MouseRecord{'M', 0, 0, 10.5f, 11.75f}},
        {QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, none, {12, 13}, MouseRecord{'M', 1, 0, 12, 13}},
        {QEvent::MouseMove,
         Qt::NoButton,
         Qt::RightButton,
         Qt::ShiftModifier,
         {12, 13},
         MouseRecord{'M', 2, 1, 12, 13}},
        {QEvent::MouseMove,
         Qt::NoButton,
         Qt::LeftButton | Qt::MiddleButton,
         none,
         {12, 13},
         MouseRecord{'M', 5, 0, 12, 13}},
        {QEvent::MouseMove,
         Qt::NoButton,
         Qt::LeftButton | Qt::RightButton | Qt::MiddleButton,
         none,
         {1, 1},
         MouseRecord{'M', 7, 0, 1, 1}},
        // While held, positions outside the panel are reported as they are.
        {QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, none, {-5.5, 45}, MouseRecord{'M', 1, 0, -5.5f, 45}},
        {QEvent::MouseButtonRelease,
         Qt::LeftButton,
         Qt::NoButton,
         none,
         {-5.5, 45},
         MouseRecord{'U', 1, 0, -5.5f, 45}},
        {QEvent::MouseButtonRelease,
         Qt::MiddleButton,
         Qt::LeftButton,
         Qt::ShiftModifier,
         {2, 3},
         MouseRecord{'U', 4, 1, 2, 3}},
        {QEvent::MouseButtonRelease,
         Qt::RightButton,
         Qt::NoButton,
         none,
         {50, -1},
         MouseRecord{'U', 2, 0, 50, -1}},
        // Buttons the program has no number for raise nothing.
        {QEvent::MouseButtonPress, Qt::BackButton, Qt::BackButton, none, {2, 2}, std::nullopt},
        {QEvent::MouseButtonRelease, Qt::ForwardButton, Qt::NoButton, none, {2, 2}, std::nullopt},
    };
    for (const Case& c : cases) {
        got.clear();
        QMouseEvent ev(c.type, c.pos, p.mapToGlobal(c.pos), c.button, c.held, c.mods);
        QApplication::sendEvent(&p, &ev);
        if (c.expected) {
            ASSERT_EQ(got.size(), 1u) << *c.expected;
            EXPECT_EQ(got[0], *c.expected);
        } else {
            EXPECT_TRUE(got.empty()) << got.size();
        }
    }
}

TEST(PanelMouse, PointerShapes)
{
    struct Case {
        MousePointer pointer;
        bool set;
        Qt::CursorShape shape;
    };
    const std::vector<Case> cases = {
        {MousePointer::Arrow, true, Qt::ArrowCursor},
        {MousePointer::Cross, true, Qt::CrossCursor},
        {MousePointer::SizeAll, true, Qt::SizeAllCursor},
        {MousePointer::Default, false, Qt::ArrowCursor},
        // No custom pointer picture is set, so it shows the default.
        {MousePointer::Custom, false, Qt::ArrowCursor},
    };
    // A child, as on the window: a top-level widget always has a cursor set.
    QWidget window;
    for (const Case& c : cases) {
        PictureBox p(&window);
        p.SetMousePointer(MousePointer::Cross); // something to replace
        p.SetMousePointer(c.pointer);
        EXPECT_EQ(p.MousePointer(), c.pointer);
        EXPECT_EQ(p.testAttribute(Qt::WA_SetCursor), c.set) << int(c.pointer);
        if (c.set) {
            EXPECT_EQ(p.cursor().shape(), c.shape) << int(c.pointer);
        }
    }
}

// ---- repaints -------------------------------------------------------------------

TEST(PanelRepaint, PendingRectCollectsDrawingUntilRefresh)
{
    PictureBox p;
    Fill(p, 12, 9, Ramp);
    p.Refresh();
    ASSERT_TRUE(p.PendingRect().isEmpty());

    p.Line(2, 3, 5, 7, BoxFill::Outline);
    EXPECT_EQ(p.PendingRect(), QRect(2, 3, 4, 5));
    EXPECT_EQ(PanelColor(p, 2, 3), kBlack) << "drawing lands in the kept image";
    p.Line(8, 1, 9, 2, BoxFill::Filled);
    EXPECT_EQ(p.PendingRect(), QRect(2, 1, 8, 7));
    p.Refresh();
    EXPECT_TRUE(p.PendingRect().isEmpty());

    // Clipped to the panel.
    p.Line(-4, 6, 3, 20, BoxFill::Outline);
    EXPECT_EQ(p.PendingRect(), QRect(0, 6, 4, 3));
    p.Refresh();
    // Figures wholly outside leave nothing to show.
    p.Line(20, 20, 30, 30, BoxFill::Filled);
    p.PaintPicture(p.Picture(), 12, 0, 4, 4, 0, 0, 4, 4);
    EXPECT_TRUE(p.PendingRect().isEmpty());

    p.PaintPicture(p.Picture(), 10, 7, 4, 4, 0, 0, 4, 4);
    EXPECT_EQ(p.PendingRect(), QRect(10, 7, 2, 2));
    p.Refresh();
    p.Cls();
    EXPECT_EQ(p.PendingRect(), QRect(0, 0, 12, 9));

    // With AutoRedraw on the screen follows at once and nothing waits.
    p.Refresh();
    p.SetAutoRedraw(true);
    p.Line(2, 3, 5, 7, BoxFill::Outline);
    EXPECT_TRUE(p.PendingRect().isEmpty());
    EXPECT_EQ(PanelColor(p, 5, 7), kBlack);
}

namespace {

} // namespace

TEST(PanelRepaint, PaintsOnlyTheDirtyRectangleAndShowsTheKeptImage)
{
    PictureBox p;
    Fill(p, 40, 30, Ramp);
    p.Refresh();
    p.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
    QApplication::processEvents();
    PaintSpy spy;
    p.installEventFilter(&spy);

    // AutoRedraw on: the box's rectangle is repainted, nothing more.
    p.SetAutoRedraw(true);
    p.Line(5, 6, 12, 10, BoxFill::Filled, kRed);
    QApplication::processEvents();
    ASSERT_FALSE(spy.regions.empty());
    EXPECT_EQ(spy.All().boundingRect(), QRect(5, 6, 8, 5));

    // AutoRedraw off: nothing is repainted until Refresh.
    spy.regions.clear();
    p.SetAutoRedraw(false);
    p.Line(20, 2, 30, 4, BoxFill::Filled, kBlue);
    QApplication::processEvents();
    EXPECT_TRUE(spy.regions.empty());
    p.Refresh();
    QApplication::processEvents();
    ASSERT_FALSE(spy.regions.empty());
    EXPECT_EQ(spy.All().boundingRect(), QRect(20, 2, 11, 3));
    p.removeEventFilter(&spy);

    // What is shown is the kept image.
    const QImage shown = p.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(40, 30));
    EXPECT_EQ(Pixels(shown), Pixels(p));
}

// A view that is cleared and then given a picture sharing all but one tile
// with what it shows repaints that tile, not the panel.
TEST(PanelRepaint, ANewPictureRepaintsOnlyTheTilesThatDiffer)
{
    constexpr int W = 4 * kTileSide, H = 3 * kTileSide;
    PictureBox work;
    Fill(work, W, H, Ramp);
    PictureBox view;
    view.SetAutoSize(true);
    view.SetPicture(work.Image());
    view.Refresh();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QApplication::processEvents();
    PaintSpy spy;
    view.installEventFilter(&spy);

    struct Round {
        bool redraw;
        QRect box;
        QRect tile;
    };
    const Round rounds[] = {
        {true, QRect(300, 140, 11, 11), QRect(2 * kTileSide, kTileSide, kTileSide, kTileSide)},
        {false, QRect(20, 20, 11, 11), QRect(0, 0, kTileSide, kTileSide)},
    };
    for (const Round& r : rounds) {
        work.Line(float(r.box.left()), float(r.box.top()), float(r.box.right()), float(r.box.bottom()),
                  BoxFill::Filled, kRed);
        spy.regions.clear();
        view.SetAutoRedraw(r.redraw);
        view.SetPicture(StdPicture());
        view.SetPicture(work.Image());
        if (!r.redraw) {
            QApplication::processEvents();
            EXPECT_TRUE(spy.regions.empty());
            EXPECT_EQ(view.PendingRect(), r.tile);
            view.Refresh();
            EXPECT_TRUE(view.PendingRect().isEmpty());
        }
        QApplication::processEvents(); // the queued repaint request, then the paint
        QApplication::processEvents();
        EXPECT_EQ(spy.All(), QRegion(r.tile)) << r.redraw;
    }
    view.removeEventFilter(&spy);
    EXPECT_EQ(Pixels(view), Pixels(work));
}

// ---- running out of memory ------------------------------------------------------

namespace {

// How a drawing call says that it could not get its memory.
enum class Report { Returns, Raises, Silent };

struct Starved {
    const char* name;
    Report report;
    // Draws on the panel, given a second panel as a source; true when the
    // call reported a failure.
    std::function<bool(PictureBox&, PictureBox&)> run;
    // What comes before, with all the memory it wants.
    std::function<void(PictureBox&)> prepare = [](PictureBox&) {};
};

// A panel of 3 x 2 tiles, the last column and row ragged, whose tiles are
// all shared with its picture: every tile written needs a buffer of its own.
constexpr int kStarvedW = 2 * kTileSide + 40, kStarvedH = kTileSide + 50;

const StdPicture& StarvedPicture(int which)
{
    static const StdPicture pictures[] = {
        StdPicture(MakeImage(kStarvedW, kStarvedH, Ramp)),
        StdPicture(MakeImage(kStarvedW, kStarvedH, [](int x, int y) { return Color(0x0F0F0F * ((x + y) % 17)); })),
        StdPicture(MakeImage(kStarvedW + 30, kStarvedH + 20,
                             [](int x, int y) { return Color(0x102030 + x * 7 + y * 0x0300); })),
        StdPicture(MakeImage(kTileSide + 9, 60, [](int x, int y) { return Color(0x204000 + x + y); })),
        // Stored as one block: a panel taking its size cannot share its
        // tiles and copies it in.
        [] {
            SetStorage(Storage::WholeRaster);
            StdPicture one(MakeImage(kTileSide + 9, 60, [](int x, int y) { return Color(0x402000 + x + y); }));
            SetStorage(Storage::Tiles);
            return one;
        }(),
    };
    return pictures[which];
}

void StarvedPanel(PictureBox& p, int picture)
{
    p.SetAutoSize(false);
    p.SetWidth(kStarvedW);
    p.SetHeight(kStarvedH);
    p.SetPicture(StarvedPicture(picture));
}

struct Seen {
    QImage pixels;
    int w, h;
    Color back;
    std::int64_t picture;
    QRect pending;
};

Seen Look(const PictureBox& p)
{
    return Seen{Kept(p).copy(), p.Width(), p.Height(), p.BackColor(), p.Picture().Handle(), p.PendingRect()};
}

testing::AssertionResult Same(const Seen& a, const Seen& b)
{
    if (QSize(a.w, a.h) != QSize(b.w, b.h))
        return testing::AssertionFailure() << "size " << a.w << "x" << a.h << " against " << b.w << "x" << b.h;
    if (a.back != b.back)
        return testing::AssertionFailure()
               << "BackColor " << testsupport::Hex(a.back) << " against " << testsupport::Hex(b.back);
    if (a.picture != b.picture)
        return testing::AssertionFailure() << "another picture";
    if (a.pending != b.pending)
        return testing::AssertionFailure() << "another rectangle waits for Refresh";
    return testsupport::SameImage(a.pixels, b.pixels);
}

bool Raised(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ToolkitError&) {
        return true;
    }
    return false;
}

// Lifts the limit on tile buffers however a case ends.
struct Refusing {
    explicit Refusing(std::int64_t after) { RefuseTileBuffersAfter(after); }
    ~Refusing() { RefuseTileBuffersAfter(-1); }
};

const std::vector<Starved>& StarvedCalls()
{
    auto box = [](BoxFill fill, DrawMode mode, DrawStyle style) {
        return [=](PictureBox& p, PictureBox&) {
            p.SetDrawMode(mode);
            p.SetDrawStyle(style);
            p.Line(3, 5, kStarvedW - 4, kStarvedH - 6, fill, kRed);
            return false;
        };
    };
    auto blt = [](std::uint32_t rop, int dx) {
        return [=](PictureBox& p, PictureBox& src) {
            return !BitBlt(p.hDC(), dx, 2, kStarvedW, kStarvedH, src.hDC(), 0, 0, rop);
        };
    };
    auto smallPicture = [](PictureBox& p) { p.SetPicture(StarvedPicture(3)); };
    static const std::vector<Starved> calls = {
        {"filled box", Report::Silent, box(BoxFill::Filled, DrawMode::CopyPen, DrawStyle::Solid)},
        {"inverted box", Report::Silent, box(BoxFill::Filled, DrawMode::Invert, DrawStyle::Solid)},
        {"outline", Report::Silent, box(BoxFill::Outline, DrawMode::CopyPen, DrawStyle::Solid)},
        {"dotted inverted outline", Report::Silent, box(BoxFill::Outline, DrawMode::Invert, DrawStyle::Dot)},
        {"scaled painting", Report::Silent,
         [](PictureBox& p, PictureBox&) {
             p.PaintPicture(StarvedPicture(2), 5, 3, kStarvedW - 9, kStarvedH - 5, 0, 0, kStarvedW + 30,
                            kStarvedH + 20);
             return false;
         }},
        {"copy one pixel right", Report::Returns, blt(SRCCOPY, 1)},
        {"AND", Report::Returns, blt(SRCAND, 0)},
        {"XOR one pixel right", Report::Returns, blt(SRCINVERT, 1)},
        {"monochrome onto the panel", Report::Returns,
         [](PictureBox& p, PictureBox&) {
             const HDC dc = CreateCompatibleDC(0);
             const HBITMAP bmp = CreateBitmap(kStarvedW, kStarvedH, 1, 1, nullptr);
             const HGDIOBJ old = SelectObject(dc, bmp);
             const bool done = BitBlt(p.hDC(), 1, 1, kStarvedW, kStarvedH, dc, 0, 0, SRCINVERT);
             SelectObject(dc, old);
             DeleteObject(bmp);
             DeleteDC(dc);
             return !done;
         }},
        {"wider", Report::Raises,
         [](PictureBox& p, PictureBox&) { return Raised([&] { p.SetWidth(kStarvedW + 50); }); }},
        {"lower", Report::Raises,
         [](PictureBox& p, PictureBox&) { return Raised([&] { p.SetHeight(kStarvedH - 7); }); }},
        {"another picture, AutoSize on", Report::Raises,
         [](PictureBox& p, PictureBox&) { return Raised([&] { p.SetPicture(StarvedPicture(4)); }); },
         [](PictureBox& p) { p.SetAutoSize(true); }},
        {"a smaller picture", Report::Silent,
         [](PictureBox& p, PictureBox&) {
             p.SetPicture(StarvedPicture(3));
             return false;
         }},
        {"Cls after drawing", Report::Silent,
         [](PictureBox& p, PictureBox&) {
             p.Cls();
             return false;
         },
         [](PictureBox& p) {
             p.SetPicture(StarvedPicture(3));
             p.Line(0, 0, kStarvedW, kStarvedH, BoxFill::Filled, kBlue);
         }},
        {"BackColor", Report::Silent,
         [](PictureBox& p, PictureBox&) {
             p.SetBackColor(kBlue);
             return false;
         },
         smallPicture},
    };
    return calls;
}

} // namespace

// Every drawing call of a panel is all or nothing: with fewer tile buffers
// than it needs, the panel stays exactly as it was (pixels, size, picture,
// BackColor and what waits for Refresh) and the call says so as its kind
// does; with enough, it draws all of it.
TEST(PanelOutOfMemory, EveryDrawingCallIsAllOrNothing)
{
    for (const Starved& c : StarvedCalls()) {
        auto ready = [&](PictureBox& p, PictureBox& src) {
            StarvedPanel(p, 0);
            StarvedPanel(src, 1);
            c.prepare(p);
        };
        {
            // The first run fills the cache of solid tiles; the count is
            // taken from the second.
            PictureBox warm(nullptr, kGreen), warmSrc;
            ready(warm, warmSrc);
            c.run(warm, warmSrc);
        }
        PictureBox whole(nullptr, kGreen), wholeSrc;
        ready(whole, wholeSrc);
        const TileAllocations start = TileAllocationsSoFar();
        ASSERT_FALSE(c.run(whole, wholeSrc)) << c.name;
        const Seen done = Look(whole);
        const std::int64_t needed = std::int64_t(TileAllocationsSoFar().count - start.count);
        ASSERT_GT(needed, 0) << c.name << " needs no tile buffers, so this case tests nothing";

        for (std::int64_t allowed = 0; allowed <= needed; ++allowed) {
            PictureBox p(nullptr, kGreen), src;
            ready(p, src);
            const Seen before = Look(p);
            bool reported = false;
            {
                Refusing refusing(allowed);
                reported = c.run(p, src);
            }
            const bool enough = allowed == needed;
            EXPECT_TRUE(Same(Look(p), enough ? done : before))
                << c.name << " with " << allowed << " of " << needed << " tile buffers";
            if (c.report != Report::Silent) {
                EXPECT_EQ(reported, !enough) << c.name << " with " << allowed << " of " << needed;
            }
        }
        // Once memory is back the panel draws again.
        whole.SetDrawMode(DrawMode::CopyPen);
        whole.Line(0, 0, 0, 0, BoxFill::Filled, kBlue);
        EXPECT_EQ(PanelColor(whole, 0, 0), kBlue) << c.name;
    }
}

// An outline over a panel whose tiles a snapshot shares (every press keeps
// one, to put the window back) copies each tile it meets before drawing on
// it, many of them together: the panel shows the figure and the snapshot
// the pixels before; a drawing that runs out of tile buffers midway leaves
// both as they were.
TEST(PanelLine, OutlineOverSharedTilesLeavesTheSnapshotAlone)
{
    constexpr int w = 32 * kTileSide, h = 5 * kTileSide;
    const auto noise = [](int x, int y) {
        return Color((std::uint32_t(x) * 2654435761u ^ std::uint32_t(y) * 40503u) & 0xFFFFFFu);
    };
    for (const bool starved : {false, true}) {
        SCOPED_TRACE(starved ? "out of tile buffers" : "enough memory");
        PictureBox p;
        Fill(p, w, h, noise);
        const QImage before = Kept(p).copy();
        const StdPicture snapshot = p.Image();
        p.SetDrawMode(DrawMode::Invert);
        {
            const Refusing refusing(starved ? 20 : -1);
            p.Line(0, 0, float(w - 1), float(h - 1), BoxFill::Outline);
        }
        EXPECT_TRUE(testsupport::SameImage(snapshot.image(), before));
        QImage want = before.copy();
        if (!starved)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                        reinterpret_cast<std::uint32_t*>(want.scanLine(y))[x] ^= 0x00FFFFFFu;
        EXPECT_TRUE(testsupport::SameImage(Kept(p), want));
    }
}
