// SPDX-License-Identifier: MIT
// The loupe: what the probe says about a pixel, the counts at open, the
// magnified view, the near-white search, and working in the loupe exactly
// as on Picture1.
#include "editor/form1.h"
#include "editor/view/loupeview.h"
#include "editor/view/loupewindow.h"
#include "editor/view/nearwhite.h"
#include "editor/view/probe.h"
#include "gesturedriver.h"
#include "maskbuild/keycounts.h"
#include "support/images.h"
#include "support/paintspy.h"
#include "toolkit/panel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

using namespace gesturetest;
using testsupport::MakeImage;
using tk::Color;
using tk::kBlack;
using tk::kWhite;

namespace {

// Colours as 0x00BBGGRR.
constexpr Color kNearWhite = 0xFFFFFE; // #FEFFFF
constexpr Color kPale = 0xFFF8F0;      // #F0F8FF, every channel at 0xF0 or above
// Inverted channel by channel this is #DF7F3F, the colour the lift test expects where a frame dot
// falls on the piece.
constexpr Color kBlue = 0xC08020;      // #2080C0

// 24 x 12, white, with one pixel of each kind on row 2, a blue block to lift
// at (10, 2)-(13, 5), and a pale pixel at (18, 8) for the piece to float
// over.
QImage ProbePicture()
{
    return MakeImage(24, 12, [](int x, int y) -> Color {
        if (y == 2 && x == 2)
            return kNearWhite;
        if (y == 2 && x == 3)
            return kBlack;
        if (y == 2 && x == 4)
            return kBlue;
        // Both bounds are inclusive, so the block is 4 x 4 = 16 pixels. Column 14 beside it stays
        // white and becomes the transparent column of the lifted piece.
        if (x >= 10 && x <= 13 && y >= 2 && y <= 5)
            return kBlue;
        if (x == 18 && y == 8)
            return kPale;
        return kWhite;
    });
}

// Joins the expected lines with a newline between them and none at the end, so a comparison with
// the probe's text also fails on a missing, extra or reordered line.
QString Lines(std::initializer_list<const char*> lines)
{
    QStringList l;
    for (const char* s : lines)
        l << QString::fromUtf8(s);
    return l.join(QLatin1Char('\n'));
}

// One row of a probe table: the point asked about on Picture1 and the complete text expected for
// it.
struct ProbeCase {
    const char* name;
    QPoint at;
    QString want;
};

// Runs the same probe on an opened picture and again after a piece has been lifted and dropped,
// since the text then has to take its operands from the floating piece where that covers the
// point.
TEST(Probe, TextForEachKindOfPixelBeforeAndAfterALift)
{
    // Declared before the form, so it is destroyed after it and the directory exists for as long
    // as the form does.
    QTemporaryDir dir;
    Form1 w;
    ASSERT_TRUE(OpenPicture(w, dir, ProbePicture()));

    // A mask of FF keeps the background and a mask of 00 clears it, so the XOR then yields either
    // the background or the image pixel. Row 1, the near-white one, is reused by index below.
    // Columns run from 0 to 23, so x = 24 is the first point outside.
    const std::vector<ProbeCase> opened = {
        {"white",
         {1, 1},
         Lines({"Picture1  x 1, y 1", "PicDatei  #FFFFFF  transparent", "PicMask  #FFFFFF  transparent",
                "PicImage  #000000  transparent", "Picture1  #FFFFFF  transparent",
                "(white FF FF FF AND PicMask FF FF FF) XOR PicImage 00 00 00 = FF FF FF",
                "shows through: the mask is white here",
                "white AND PicMask, XOR PicImage: the cut-out on white"})},
        {"near white",
         {2, 2},
         Lines({"Picture1  x 2, y 2", "PicDatei  #FEFFFF  opaque", "PicMask  #000000  opaque",
                "PicImage  #FEFFFF  opaque", "Picture1  #FEFFFF  opaque",
                "(white FF FF FF AND PicMask 00 00 00) XOR PicImage FE FF FF = FE FF FF",
                "covered: the mask is black here", "white AND PicMask, XOR PicImage: the cut-out on white",
                "near white: stays opaque"})},
        {"black",
         {3, 2},
         Lines({"Picture1  x 3, y 2", "PicDatei  #000000  opaque", "PicMask  #000000  opaque",
                "PicImage  #000000  opaque", "Picture1  #000000  opaque",
                "(white FF FF FF AND PicMask 00 00 00) XOR PicImage 00 00 00 = 00 00 00",
                "covered: the mask is black here", "white AND PicMask, XOR PicImage: the cut-out on white"})},
        {"colour",
         {4, 2},
         Lines({"Picture1  x 4, y 2", "PicDatei  #2080C0  opaque", "PicMask  #000000  opaque",
                "PicImage  #2080C0  opaque", "Picture1  #2080C0  opaque",
                "(white FF FF FF AND PicMask 00 00 00) XOR PicImage 20 80 C0 = 20 80 C0",
                "covered: the mask is black here", "white AND PicMask, XOR PicImage: the cut-out on white"})},
        {"outside the picture", {24, 3}, Lines({"Picture1  x 24, y 3", "outside the panel"})},
    };
    for (const ProbeCase& c : opened) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProbeText({w, w.State()}, w.Picture1, c.at), c.want);
    }
    // Any panel that shows the picture gives the same lines under its own
    // name and point.
    EXPECT_EQ(ProbeText({w, w.State()}, w.PicMask, {2, 2}),
              QString(opened[1].want)
                  .replace(QStringLiteral("Picture1  x 2, y 2"), QStringLiteral("PicMask  x 2, y 2")));

    // Mark the block and one white column beside it, lift it and let it
    // float with its white column over the pale pixel.
    w.MenuItem(1)->trigger();
    GestureDriver d(w.Picture1->Widget());
    // The first drag marks (10, 2) to (15, 6), with the right and bottom edges exclusive: columns
    // 10-14, rows 2-5. The second starts inside the mark at (11, 3) and ends at (15, 8), a move by
    // (4, 5), which puts the corners at (14, 7) and (19, 11).
    Play(d, {Down(10, 2), To(12, 4), To(15, 6), Up(), To(11, 3), Down(11, 3), To(15, 8), Up()});
    // The flag holds -1 when set. The rows below describe a floating piece, so the test stops here
    // if nothing was lifted.
    ASSERT_EQ(w.State().Lifted, -1);
    ASSERT_TRUE(CornersAre(w.State(), {14, 7, 19, 11}));

    // A point on the piece is its Picture1 point less (14, 7). (18, 8) is piece pixel (4, 1), from
    // the white column, so the pale pixel shows through; (17, 8) is piece pixel (3, 1), from the
    // blue block. At the hole PicDatei still has the blue, while PicMask and PicImage are already
    // cleared there.
    const std::vector<ProbeCase> lifted = {
        {"lifted hole",
         {10, 2},
         Lines({"Picture1  x 10, y 2", "PicDatei  #2080C0  opaque", "PicMask  #FFFFFF  transparent",
                "PicImage  #000000  transparent", "Picture1  #FFFFFF  transparent",
                "(white FF FF FF AND PicMask FF FF FF) XOR PicImage 00 00 00 = FF FF FF",
                "shows through: the mask is white here",
                "white AND PicMask, XOR PicImage: the cut-out on white"})},
        {"floating piece, its transparent part over a near-white pixel",
         {18, 8},
         Lines({"Picture1  x 18, y 8", "PicDatei  #F0F8FF  opaque", "PicMask  #000000  opaque",
                "PicImage  #F0F8FF  opaque", "Picture1  #F0F8FF  transparent",
                "(Picture1Copy F0 F8 FF AND PicScaleMask FF FF FF) XOR PicScaleImage 00 00 00 = F0 F8 FF",
                "shows through: the mask is white here",
                "Picture1Copy AND PicScaleMask, XOR PicScaleImage: the floating piece",
                "near white: stays opaque"})},
        {"floating piece, its opaque part",
         {17, 8},
         Lines({"Picture1  x 17, y 8", "PicDatei  #FFFFFF  transparent", "PicMask  #FFFFFF  transparent",
                "PicImage  #000000  transparent", "Picture1  #2080C0  opaque",
                "(Picture1Copy FF FF FF AND PicScaleMask 00 00 00) XOR PicScaleImage 20 80 C0 = 20 80 C0",
                "covered: the mask is black here",
                "Picture1Copy AND PicScaleMask, XOR PicScaleImage: the floating piece"})},
        // The frame's corner dot is always drawn: inverted on Picture1.
        {"under the frame",
         {14, 7},
         Lines({"Picture1  x 14, y 7", "PicDatei  #FFFFFF  transparent", "PicMask  #FFFFFF  transparent",
                "PicImage  #000000  transparent", "Picture1  #DF7F3F  opaque",
                "(Picture1Copy FF FF FF AND PicScaleMask 00 00 00) XOR PicScaleImage 20 80 C0 = 20 80 C0",
                "covered: the mask is black here",
                "Picture1Copy AND PicScaleMask, XOR PicScaleImage: the floating piece",
                "the dotted frame inverts it on Picture1"})},
    };
    for (const ProbeCase& c : lifted) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProbeText({w, w.State()}, w.Picture1, c.at), c.want);
    }

    // The piece panels give their own pixel and where it floats.
    EXPECT_EQ(ProbeText({w, w.State()}, w.PicScaleImage, {4, 1}),
              Lines({"PicScaleImage  x 4, y 1", "PicScaleImage  #000000  transparent",
                     "the marked piece's cut-out image", "at Picture1  x 18, y 8"}));
    // The Picture1 point is the piece's top left plus the point on the piece: (14, 7) + (0, 0)
    // here, and (14, 7) + (4, 1) = (18, 8) for the image above.
    EXPECT_EQ(ProbeText({w, w.State()}, w.PicScaleMask, {0, 0}),
              Lines({"PicScaleMask  x 0, y 0", "PicScaleMask  #000000  opaque", "the marked piece's mask",
                     "at Picture1  x 14, y 7"}));
    // Picture2's colour line carries neither "transparent" nor "opaque", unlike those of the
    // picture and piece panels.
    EXPECT_EQ(ProbeText({w, w.State()}, w.Picture2, {1, 1}),
              Lines({"Picture2  x 1, y 1", "Picture2  #FFFFFF", "the view: the whole picture"}));
    // PicIcon appears in the text as "Thumbnail". The check ends at the "#", which leaves the
    // thumbnail's colour open.
    EXPECT_TRUE(ProbeText({w, w.State()}, w.PicIcon, {0, 0})
                    .startsWith(QStringLiteral("Thumbnail  x 0, y 0\nThumbnail  #")));
}

// With a piece marked but not lifted, Picture2 shows that piece over its own background, so the
// arithmetic has to name the background instead of white or Picture1Copy.
TEST(Probe, ViewShowingTheMarkedPieceGivesItsArithmetic)
{
    QTemporaryDir dir;
    Form1 w;
    ASSERT_TRUE(OpenPicture(w, dir, ProbePicture()));
    w.MenuItem(1)->trigger();
    GestureDriver d(w.Picture1->Widget());
    // Marks columns 10-14, so (4, 0) in the view is the white column 14 on row 2. It is
    // transparent and must come out as the background itself.
    Play(d, {Down(10, 2), To(15, 6), Up()});
    ASSERT_EQ(w.State().Marked, -1);
    // Read from the panel instead of written out, so the expected text holds for whatever
    // background the view has.
    const QString bg = HexColor(w.Picture2->BackColor());
    // "#RRGGBB" as the arithmetic writes it: "RR GG BB".
    const QString bytes = bg.mid(1, 2) + QLatin1Char(' ') + bg.mid(3, 2) + QLatin1Char(' ') + bg.mid(5, 2);
    // %2 stands in two places because the background is both the operand and the result: AND with
    // FF and XOR with 00 leave it as it was.
    const QString want =
        QStringLiteral("Picture2  x 4, y 0\nPicture2  %1\n"
                       "the view: the marked piece over the view's background\n"
                       "(background %2 AND PicScaleMask FF FF FF) XOR PicScaleImage 00 00 00 = %2\n"
                       "shows through: the mask is white here")
            .arg(bg, bytes);
    EXPECT_EQ(ProbeText({w, w.State()}, w.Picture2, {4, 0}), want);
}

TEST(Probe, HexAndNearWhite)
{
    // The low byte of a Color is red, so the hex text has to give the bytes in the reverse order
    // of the number.
    EXPECT_EQ(HexColor(0x0000FF), QStringLiteral("#FF0000"));
    EXPECT_EQ(HexColor(0xC08020), QStringLiteral("#2080C0"));
    struct Row {
        Color c;
        bool near;
    };
    // White itself does not count as near white. F0 in each channel is just enough, and the three
    // EF rows drop blue, green and red in turn one below that limit, which shows that a single low
    // channel is enough to fail.
    for (const Row& r : {Row{kWhite, false}, Row{0xFFFFFE, true}, Row{0xF0F0F0, true}, Row{0xEFFFFF, false},
                         Row{0xFFEFFF, false}, Row{0xFFFFEF, false}, Row{kBlack, false}})
        EXPECT_EQ(NearWhite(r.c), r.near) << HexColor(r.c).toStdString();
}

struct CountCase {
    const char* name;
    // Filled in the order pixels, key, nearKey: the total first, then the transparent pixels, then
    // the near-white ones.
    ModBitmap::KeyCounts counts;
    const char* line;
};

TEST(Counts, LineGroupsDigitsAndSaysOneOrMany)
{
    // The percentage is the key count over the total: 4,812 / 12,935 = 37.2 %. One pixel takes the
    // singular and zero the plural. A total of zero has to read 0.0 % and must not end in a
    // division by zero.
    const std::vector<CountCase> cases = {
        {"issue example",
         {12935, 4812, 96},
         "4,812 transparent pixels (37.2 %) · 96 near-white pixels stay opaque"},
        {"one each", {4, 1, 1}, "1 transparent pixel (25.0 %) · 1 near-white pixel stays opaque"},
        {"none", {10, 0, 0}, "0 transparent pixels (0.0 %) · 0 near-white pixels stay opaque"},
        {"millions",
         {16777216, 16777216, 0},
         "16,777,216 transparent pixels (100.0 %) · 0 near-white pixels stay opaque"},
        {"nothing counted", {0, 0, 0}, "0 transparent pixels (0.0 %) · 0 near-white pixels stay opaque"},
    };
    for (const CountCase& c : cases)
        EXPECT_EQ(CountsLine(c.counts), QString::fromUtf8(c.line)) << c.name;
}

// A picture whose counts are known: white where (x + 2y) % 5 == 0, a
// near-white shade where it is 1 (with every low-nibble variant), a colour
// just below near white where it is 2, blue elsewhere.
QImage CountPicture(int w, int h, std::int64_t& white, std::int64_t& near)
{
    // The lambda below does the counting while the picture is built, so the totals are right as
    // long as MakeImage asks for each pixel exactly once.
    white = near = 0;
    // Each channel in these shades is at least F0, with differing low digits, so a count that
    // looked for one particular shade would come out too small.
    const Color shades[] = {0xFFFFFE, 0xF0F0F0, 0xFEFEFE, 0xF7FFF3};
    // The return type is spelled out because the branches return both Color constants and a plain
    // integer literal, which has to convert.
    return MakeImage(w, h, [&](int x, int y) -> Color {
        // The pattern moves by two columns from row to row, so the kinds are mixed along rows and
        // down columns alike.
        switch ((x + 2 * y) % 5) {
        case 0: ++white; return kWhite;
        case 1: ++near; return shades[(x + y) % 4];
        // Blue is EF, one below the limit, so these pixels must land in neither count.
        case 2: return 0xEFFFFF;
        default: return kBlue;
        }
    });
}

// Compares the form's counts with those tallied while the picture was made, then checks that the
// loupe's text ends with the same numbers.
TEST(Counts, OpenCountsTransparentAndNearWhitePixelsAndTheLoupeShowsThem)
{
    for (const QSize size : {QSize(37, 23), QSize(1100, 1000)}) { // the second is spread over threads
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        std::int64_t white = 0, near = 0;
        const QImage picture = CountPicture(size.width(), size.height(), white, near);
        QTemporaryDir dir;
        Form1 w;
        // Before the first open there are no counts to speak of, and HasOpened is what tells that
        // state from a picture with zero matches.
        EXPECT_FALSE(w.HasOpened());
        ASSERT_TRUE(OpenPicture(w, dir, picture));
        ASSERT_TRUE(w.HasOpened());
        // The width is widened before the multiplication, so the product is formed in 64 bits like
        // the count it is compared with.
        EXPECT_EQ(w.OpenedCounts().pixels, std::int64_t(size.width()) * size.height());
        EXPECT_EQ(w.OpenedCounts().key, white);
        EXPECT_EQ(w.OpenedCounts().nearKey, near);

        // The loupe listens only while it is shown, so it is shown and events are processed before
        // its text is read.
        w.Loupe()->show();
        QApplication::processEvents();
        const QStringList lines = w.Loupe()->ProbeLines().split(QLatin1Char('\n'));
        EXPECT_EQ(lines.last(), CountsLine(w.OpenedCounts()));
        w.Loupe()->hide();
    }
}

// Here the loupe is already open before the pictures are, so its last line has to change by itself
// with each open.
TEST(Counts, ALaterOpenCountsAnew)
{
    QTemporaryDir dir;
    Form1 w;
    w.Loupe()->show();
    QApplication::processEvents();
    EXPECT_TRUE(w.Loupe()->ProbeLines().endsWith(
        QStringLiteral("Open a picture to count its transparent and near-white pixels.")));
    ASSERT_TRUE(OpenPicture(w, dir, ProbePicture()));
    QApplication::processEvents();
    // 24 x 12 = 288 pixels: 288 - 16 (block) - 1 (pale) - 3 (row 2) = 268
    // white; near white: (2, 2) and the pale pixel.
    EXPECT_TRUE(w.Loupe()->ProbeLines().endsWith(
        QStringLiteral("268 transparent pixels (93.1 %) · 2 near-white pixels stay opaque")))
        << w.Loupe()->ProbeLines().toStdString();
    // A second, smaller picture shows that counts are replaced and not added up: a running total
    // would give 268 + 16 = 284 transparent pixels instead of 16.
    ASSERT_TRUE(OpenPicture(w, dir, MakeImage(4, 4, [](int, int) { return kWhite; })));
    QApplication::processEvents();
    EXPECT_TRUE(w.Loupe()->ProbeLines().endsWith(
        QStringLiteral("16 transparent pixels (100.0 %) · 0 near-white pixels stay opaque")));
}

// --- the magnified view ---------------------------------------------------

QImage RenderView(LoupeView& v)
{
    // A new QImage holds undefined pixels, so it is filled first; whatever Render leaves out keeps
    // this colour.
    QImage out(LoupeView::kSide, LoupeView::kSide, QImage::Format_RGB32);
    out.fill(0xFF123456u);
    QPainter p(&out);
    v.Render(p, v.rect());
    return out;
}

TEST(LoupeView, ZoomStepsFromEightWithinTwoAndThirtyTwo)
{
    LoupeView v;
    EXPECT_EQ(v.Zoom(), 8);
    std::vector<int> up;
    // Four steps lead from 8 to 32, by way of 12, 16 and 24. The other two must stay at 32.
    for (int i = 0; i < 6; ++i) {
        v.ZoomStep(+1);
        up.push_back(v.Zoom());
    }
    EXPECT_EQ(up, (std::vector<int>{12, 16, 24, 32, 32, 32}));
    std::vector<int> down;
    // Eight steps lead from 32 down to 2, and the last two must stay there.
    for (int i = 0; i < 10; ++i) {
        v.ZoomStep(-1);
        down.push_back(v.Zoom());
    }
    EXPECT_EQ(down, (std::vector<int>{24, 16, 12, 8, 6, 4, 3, 2, 2, 2}));
    v.SetZoom(5); // not a step: refused
    // The zoom keeps the 2 it had; a value between two steps is not rounded to either of them.
    EXPECT_EQ(v.Zoom(), 2);
}

// Samples the rendered image at positions worked out from the view's origin and zoom, once without
// and once with the near-white marks.
TEST(LoupeView, CellsGridOutlineAndNearWhiteMarks)
{
    // A panel of our own: pixel (x, y) is blue, except one near-white pixel.
    const std::unique_ptr<tk::Panel> owned = tk::NewPanel(kWhite, kBlack);
    tk::Panel& panel = *owned;
    panel.SetAutoSize(true);
    panel.SetPicture(
        tk::StdPicture(MakeImage(40, 40, [](int x, int y) { return x == 21 && y == 20 ? kNearWhite : kBlue; })));
    // Declared after the panel, so the view is destroyed first and does not outlive the panel it
    // was given.
    LoupeView v;
    v.Show(&panel, {20, 20});
    // 4 lies below the zoom at which the grid begins, 6 is the first with a grid, and 32 is the
    // largest step.
    for (const int zoom : {4, 6, 8, 32}) {
        SCOPED_TRACE(zoom);
        v.SetZoom(zoom);
        // The round before left the marks switched on, so they are switched off again for the
        // plain rendering.
        v.SetHighlight(false);
        const QImage img = RenderView(v);
        // Read after SetZoom, because the zoom decides which panel pixel lands in the view's top
        // left. A panel pixel less this origin, times the zoom, is the top left of its cell.
        const QPoint origin = v.Origin();
        // Some cell away from the probe: filled with its pixel's colour, and
        // from 6x up its last row and column are the grid.
        const QPoint cell = (QPoint(17, 18) - origin) * zoom;
        EXPECT_EQ(testsupport::ColorAt(img, cell.x(), cell.y()), kBlue);
        // The last pixel of the cell's top row, which belongs to the grid line once there is one.
        const Color edge = testsupport::ColorAt(img, cell.x() + zoom - 1, cell.y());
        if (zoom >= 6)
            EXPECT_NE(edge, kBlue);
        else
            EXPECT_EQ(edge, kBlue);
        // The probed pixel is outlined in red.
        const QPoint probe = (QPoint(20, 20) - origin) * zoom;
        // Red is the low byte. The outline has E0 there and the blue cell 20, so the two cannot be
        // confused. The sample is taken in the middle of the cell's top edge.
        EXPECT_EQ(testsupport::ColorAt(img, probe.x() + zoom / 2, probe.y()) & 0x0000FF, 0xE0u);
        // The near-white pixel: plain without the mark, striped with it.
        const QPoint near = (QPoint(21, 20) - origin) * zoom;
        // Counts within the cell but leaves out its last row and column, where the grid is drawn
        // from 6x up. At 4x that leaves 3 x 3 pixels to look at.
        auto magenta = [&](const QImage& i) {
            int n = 0;
            for (int y = 0; y < zoom - 1; ++y)
                for (int x = 0; x < zoom - 1; ++x)
                    n += testsupport::ColorAt(i, near.x() + x, near.y() + y) == 0xFF00FF;
            return n;
        };
        EXPECT_EQ(magenta(img), 0);
        v.SetHighlight(true);
        const QImage marked = RenderView(v);
        // How many stripe pixels fit depends on the zoom, so it is enough that some are there.
        EXPECT_GT(magenta(marked), 0);
        EXPECT_EQ(testsupport::ColorAt(marked, cell.x(), cell.y()), kBlue); // others unmarked
    }
}

TEST(LoupeView, OutsideThePanelIsGreyAndMapsBack)
{
    const std::unique_ptr<tk::Panel> owned = tk::NewPanel(kWhite, kBlack);
    tk::Panel& panel = *owned;
    panel.SetAutoSize(true);
    panel.SetPicture(tk::StdPicture(MakeImage(4, 4, [](int, int) { return kBlue; })));
    LoupeView v;
    // Centring on the panel's corner leaves the view's top left beyond the 4 x 4 picture, where
    // the grey is expected.
    v.Show(&panel, {0, 0});
    const QImage img = RenderView(v);
    EXPECT_EQ(testsupport::ColorAt(img, 0, 0), Color(0x5A5A5A));
    EXPECT_EQ(v.CellAt(QPointF(0, 0)), v.Origin());
    // A negative position has to round down. At 8x, -1 / 8 cut towards zero would give cell 0, but
    // the point lies in the cell before the origin.
    EXPECT_EQ(v.CellAt(QPointF(-1, -1)), v.Origin() - QPoint(1, 1));
    // At the starting zoom of 8, x = 31.9 is still in the fourth cell (offset 3), while y = 8 is
    // the first line of the second row (offset 1).
    EXPECT_EQ(v.CellAt(QPointF(8 * 3 + 7.9, 8)), v.Origin() + QPoint(3, 1));
}

// --- the loupe window -----------------------------------------------------

TEST(LoupeWindow, MenuShowsItBesideTheWindowAndListensOnlyWhileShown)
{
    Form1 w;
    w.show();
    QApplication::processEvents();
    QAction* lupe = w.findChild<QAction*>(QStringLiteral("viewLoupe"));
    ASSERT_NE(lupe, nullptr);
    lupe->trigger();
    QApplication::processEvents();
    LoupeWindow* l = w.Loupe();
    EXPECT_TRUE(l->isVisible());
    EXPECT_TRUE(lupe->isChecked());
    EXPECT_EQ(l->windowTitle(), QStringLiteral("Velumbra - Lupe"));
    EXPECT_TRUE(l->windowFlags() & Qt::Tool);
    const QRect screen = w.screen()->availableGeometry();
    // Beside the window is demanded only where the screen has room for the window, two loupe
    // widths and 16 more pixels. On a smaller one an overlap is accepted.
    if (screen.width() >= w.frameGeometry().width() + 2 * l->frameGeometry().width() + 16) {
        EXPECT_FALSE(l->frameGeometry().intersects(w.frameGeometry()));
    }
    EXPECT_TRUE(l->Listening());
    EXPECT_TRUE(l->KeyAction(LoupeWindow::Key::Pin)->isEnabled());

    // Choosing it again hides it; closing the window unticks the item.
    lupe->trigger();
    EXPECT_FALSE(l->isVisible());
    EXPECT_FALSE(l->Listening());
    // A disabled QAction does not react to its shortcut, so a hidden loupe does not take its keys.
    EXPECT_FALSE(l->KeyAction(LoupeWindow::Key::Pin)->isEnabled());
    lupe->trigger();
    ASSERT_TRUE(l->isVisible());
    // Closes the window directly and not through the menu item, so the tick has to follow the
    // window's state and not just the click.
    l->close();
    EXPECT_FALSE(lupe->isChecked());
}

TEST(LoupeWindow, AnsichtMenuHoldsItsItemsInOrderAfterDatei)
{
    Form1 w;
    const QList<QAction*> top = w.menuBar()->actions();
    // -1 means not found. The help menu may be missing, and its place is checked only when it is
    // there.
    int datei = -1, ansicht = -1, hilfe = -1;
    for (int i = 0; i < top.size(); ++i) {
        if (top[i]->text() == QStringLiteral("&Datei"))
            datei = i;
        if (top[i]->text() == QStringLiteral("&Ansicht"))
            ansicht = i;
        if (top[i]->text() == QStringLiteral("&Hilfe"))
            hilfe = i;
    }
    // Must stop the test on failure, because the value is used as an index into the list below.
    ASSERT_GE(ansicht, 0);
    EXPECT_LT(datei, ansicht);
    if (hilfe >= 0) {
        EXPECT_LT(ansicht, hilfe);
    }
    // Its own items come first; other views and the zoom's items follow.
    const QList<QAction*> items = top[ansicht]->menu()->actions();
    // Four items are indexed below, so fewer must end the test here; more are allowed.
    ASSERT_GE(items.size(), 4);
    const QString captions[] = {QStringLiteral("&Lupe"), QStringLiteral("&Fast-Weiß hervorheben"),
                                QStringLiteral("&Nebeneinander"), QStringLiteral("&Schritt für Schritt")};
    // Runs parallel to the captions: the shortcut at an index belongs to the caption at the same
    // index.
    const QKeySequence keys[] = {QKeySequence(QStringLiteral("Ctrl+L")), QKeySequence(QStringLiteral("Ctrl+H")),
                                 QKeySequence(QStringLiteral("Ctrl+G")), QKeySequence(QStringLiteral("Ctrl+T"))};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i]->text(), captions[i]);
        EXPECT_EQ(items[i]->shortcut(), keys[i]);
        EXPECT_TRUE(items[i]->isCheckable());
        EXPECT_FALSE(items[i]->isChecked());
    }
}

TEST(LoupeWindow, FollowsTheMouseOverPanelsUntilPinned)
{
    QTemporaryDir dir;
    Form1 w;
    ASSERT_TRUE(OpenPicture(w, dir, ProbePicture()));
    LoupeWindow* l = w.Loupe();
    l->show();
    GestureDriver onMask(w.PicMask->Widget());
    // The position is cut down to the pixel that contains it: 2.6 belongs to row 2, where rounding
    // would give 3.
    onMask.Move({2.4, 2.6});
    EXPECT_EQ(l->View()->Panel(), w.PicMask);
    EXPECT_EQ(l->View()->Centre(), QPoint(2, 2));
    EXPECT_TRUE(l->ProbeLines().startsWith(QStringLiteral("PicMask  x 2, y 2\n")));
    EXPECT_TRUE(l->ProbeLines().contains(QStringLiteral("near white: stays opaque")));

    // Pin is a toggle. While it is on, the move over Picture1 below must change neither the panel
    // nor the text; triggering it again lets the loupe follow once more.
    l->KeyAction(LoupeWindow::Key::Pin)->trigger();
    GestureDriver onPicture(w.Picture1->Widget());
    onPicture.Move({5, 5});
    EXPECT_EQ(l->View()->Panel(), w.PicMask);
    EXPECT_TRUE(l->ProbeLines().startsWith(QStringLiteral("PicMask  x 2, y 2\n")));
    l->KeyAction(LoupeWindow::Key::Pin)->trigger();
    // A different point from the one passed over while pinned, so the expected text can come only
    // from this move.
    onPicture.Move({5, 6});
    EXPECT_EQ(l->View()->Panel(), w.Picture1);
    EXPECT_TRUE(l->ProbeLines().startsWith(QStringLiteral("Picture1  x 5, y 6\n")));

    l->KeyAction(LoupeWindow::Key::ZoomIn)->trigger();
    EXPECT_EQ(l->View()->Zoom(), 12);
    // Two steps down from 12 go by way of 8 to 6.
    l->KeyAction(LoupeWindow::Key::ZoomOut)->trigger();
    l->KeyAction(LoupeWindow::Key::ZoomOut)->trigger();
    EXPECT_EQ(l->View()->Zoom(), 6);
}

TEST(LoupeWindow, F3StepsThroughTheNearWhitePixelsAndPins)
{
    QTemporaryDir dir;
    Form1 w;
    ASSERT_TRUE(OpenPicture(w, dir, ProbePicture()));
    LoupeWindow* l = w.Loupe();
    l->show();
    // Puts the probe on Picture1 at its first pixel, which gives the search both its panel and its
    // starting point.
    GestureDriver(w.Picture1->Widget()).Move({0, 0});
    std::vector<QPoint> seen;
    // The picture has two near-white pixels, (2, 2) and (18, 8), so the third step has to wrap
    // round to the first.
    for (int i = 0; i < 3; ++i) {
        l->KeyAction(LoupeWindow::Key::NextNearWhite)->trigger();
        seen.push_back(l->View()->Probe());
    }
    EXPECT_EQ(seen, (std::vector<QPoint>{{2, 2}, {18, 8}, {2, 2}}));
    EXPECT_TRUE(l->Pinned());
    EXPECT_EQ(l->View()->Panel(), w.Picture1);
    // Going back from (2, 2) finds nothing earlier and wraps round the other way to (18, 8).
    l->KeyAction(LoupeWindow::Key::PreviousNearWhite)->trigger();
    EXPECT_EQ(l->View()->Probe(), QPoint(18, 8));
    EXPECT_TRUE(l->ProbeLines().startsWith(QStringLiteral("Picture1  x 18, y 8\n")));
    // Pinned: the mouse can leave.
    GestureDriver(w.Picture1->Widget()).Move({1, 1});
    EXPECT_EQ(l->View()->Probe(), QPoint(18, 8));
}

struct SearchCase {
    const char* name;
    QPoint from;
    SearchDirection direction;
    // Optional because that is how a search reports that there is nothing to find.
    std::optional<QPoint> want;
};

// Rows are read left to right and top to bottom, whatever the tiles are, and the starting pixel
// itself comes last.
TEST(NearWhiteSearch, ReadingOrderWrappingRound)
{
    const std::unique_ptr<tk::Panel> owned = tk::NewPanel(kWhite, kBlack);
    tk::Panel& panel = *owned;
    panel.SetAutoSize(true);
    // 300 wide, so rows span three tiles; near white at (5, 0), (299, 1)
    // and (130, 200).
    panel.SetPicture(tk::StdPicture(MakeImage(300, 260, [](int x, int y) {
        return (x == 5 && y == 0) || (x == 299 && y == 1) || (x == 130 && y == 200) ? kPale : kBlue;
    })));
    // From (6, 0) the rest of row 0 is empty and the hit is the last column of row 1. Starting on
    // a hit goes on to the next one. A start outside the panel, above and to the left, counts as
    // before the first pixel.
    const std::vector<SearchCase> cases = {
        {"from the start", {0, 0}, SearchDirection::Forward, QPoint(5, 0)},
        {"past the row's end", {6, 0}, SearchDirection::Forward, QPoint(299, 1)},
        {"across tiles", {299, 1}, SearchDirection::Forward, QPoint(130, 200)},
        {"wraps round", {130, 200}, SearchDirection::Forward, QPoint(5, 0)},
        {"backward", {130, 200}, SearchDirection::Backward, QPoint(299, 1)},
        {"backward wraps", {5, 0}, SearchDirection::Backward, QPoint(130, 200)},
        {"from outside", {-4, -9}, SearchDirection::Forward, QPoint(5, 0)},
    };
    for (const SearchCase& c : cases)
        EXPECT_EQ(FindNearWhite(panel, c.from, c.direction), c.want) << c.name;

    // The whole middle column matches, so the next hit after (1, 1) is the one directly below it,
    // not the start.
    panel.SetPicture(tk::StdPicture(MakeImage(3, 3, [](int x, int) { return x == 1 ? kPale : kWhite; })));
    EXPECT_EQ(FindNearWhite(panel, {1, 1}, SearchDirection::Forward), QPoint(1, 2));
    panel.SetPicture(tk::StdPicture(MakeImage(3, 3, [](int, int) { return kWhite; })));
    // With no match the search must end after one round and return an empty optional.
    EXPECT_EQ(FindNearWhite(panel, {1, 1}, SearchDirection::Forward), std::nullopt);
    // The only one is where the search starts: found last, after a round.
    panel.SetPicture(
        tk::StdPicture(MakeImage(3, 3, [](int x, int y) { return x == 1 && y == 1 ? kPale : kWhite; })));
    EXPECT_EQ(FindNearWhite(panel, {1, 1}, SearchDirection::Backward), QPoint(1, 1));
}

TEST(LoupeWindow, RepaintsOnlyTheCellsThatChanged)
{
    QTemporaryDir dir;
    Form1 w;
    // The left half is blue, so its mask is black, and a white pixel drawn there is a real change.
    // The right half is white and its mask white as well.
    ASSERT_TRUE(OpenPicture(w, dir, MakeImage(400, 300, [](int x, int) { return x < 200 ? kBlue : kWhite; })));
    w.show();
    LoupeWindow* l = w.Loupe();
    l->show();
    QApplication::processEvents();
    GestureDriver(w.PicMask->Widget()).Move({100, 100});
    // Lets the paints caused by showing and moving finish before the spy is installed, or they
    // would be recorded too.
    QApplication::processEvents();
    testsupport::PaintSpy spy;
    l->View()->installEventFilter(&spy);
    // One pixel of the shown panel changes: the loupe repaints that cell.
    w.PicMask->SetAutoRedraw(true);
    // Start and end are the same point, which draws a box of exactly one pixel.
    w.PicMask->Line(101, 102, 101, 102, tk::BoxFill::Filled, kWhite);
    QApplication::processEvents();
    const QPoint cell = (QPoint(101, 102) - l->View()->Origin()) * l->View()->Zoom();
    // One cell at the starting zoom of 8. Since this is the bounding rectangle of what was
    // painted, a repaint anywhere else would enlarge it.
    EXPECT_EQ(spy.All().boundingRect(), QRect(cell, QSize(8, 8)));
    // A change elsewhere repaints nothing.
    spy.regions.clear();
    // The mask is white here, so the black box does change the panel, but far to the right of the
    // cells around (100, 100).
    w.PicMask->Line(300, 10, 310, 20, tk::BoxFill::Filled, kBlack);
    QApplication::processEvents();
    EXPECT_TRUE(spy.All().isEmpty());
    // The probe text follows the panel at once.
    w.PicMask->Line(100, 100, 100, 100, tk::BoxFill::Filled, kWhite);
    QApplication::processEvents();
    EXPECT_TRUE(l->ProbeLines().contains(QStringLiteral("PicMask  #FFFFFF  transparent")));
    l->View()->removeEventFilter(&spy);
}

// --- working in the loupe -------------------------------------------------

// Where a view press lands on panel pixel p: the middle of its cell.
QPointF InView(const LoupeView& v, QPointF p)
{
    // The reverse of CellAt, aimed at the cell's middle so that rounding cannot tip it into a
    // neighbour. At 4x, a pixel two to the right of the origin lands at 2 * 4 + 2 = 10.
    const QPointF cell = (p - QPointF(v.Origin())) * v.Zoom();
    return cell + QPointF(v.Zoom() / 2.0, v.Zoom() / 2.0);
}

Qt::CursorShape Shape(const QWidget* w)
{
    // A widget without a cursor of its own reports its parent's, so the attribute is checked first
    // and such a widget counts as having the arrow.
    return w->testAttribute(Qt::WA_SetCursor) ? w->cursor().shape() : Qt::ArrowCursor;
}

// Plays one script on two forms holding the same picture, directly on Picture1 in one and through
// the loupe in the other, and compares the two forms after each step.
TEST(WorkingInTheLoupe, GesturesActOnPicture1AsTheSameGesturesOnPicture1)
{
    QTemporaryDir dir;
    const QImage picture = PatternPicture(40, 30);
    Form1 direct, viaLoupe;
    ASSERT_TRUE(OpenPicture(direct, dir, picture));
    ASSERT_TRUE(OpenPicture(viaLoupe, dir, picture));
    LoupeWindow* l = viaLoupe.Loupe();
    l->show();
    // Makes the loupe show Picture1, centred on the middle of the 40 x 30 picture.
    GestureDriver(viaLoupe.Picture1->Widget()).Move({20, 15});
    LoupeView* v = l->View();
    ASSERT_EQ(v->Panel(), viaLoupe.Picture1);
    const QPoint centre = v->Centre();
    v->SetZoom(4); // the whole picture and more in view

    GestureDriver onPicture(direct.Picture1->Widget());
    GestureDriver onLoupe(v);
    direct.MenuItem(1)->trigger();
    viaLoupe.MenuItem(1)->trigger();

    // Mark, move over the mark, lift and drag (also beyond the view and the
    // picture), release, drag again with the right button, drop outside,
    // and a press with the tool off.
    const std::vector<Step> script = {
        To(3, 3),
        Down(5, 4),
        To(9, 8),
        To(16, 12),
        Up(),
        To(10, 9),
        Down(10, 9),
        To(14, 12),
        To(60, -20),
        To(22, 18),
        Up(),
        To(23, 19),
        Down(Qt::RightButton, 23, 19),
        To(30, 25),
        Up(Qt::RightButton),
        To(2, 2),
        Down(2, 2),
        Up(),
        To(8, 8),
        Down(8, 8),
        To(12, 12),
        Up(),
    };
    for (std::size_t i = 0; i < script.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const Step& s = script[i];
        // Presses and moves are converted to view positions. Up() is given no point, so a release
        // has none to convert.
        const Step mapped{s.kind, s.button, s.kind == Step::Kind::Release ? s.at : InView(*v, s.at)};
        Play(onPicture, {s});
        Play(onLoupe, {mapped});
        // Stops at the first step that differs, since the steps after it would differ merely as a
        // consequence.
        ASSERT_TRUE(SameSnapshot(Take(viaLoupe), Take(direct)));
        EXPECT_EQ(viaLoupe.Picture1->MousePointer(), direct.Picture1->MousePointer());
        // The loupe has to show the same mouse pointer as the panel it stands in for.
        EXPECT_EQ(Shape(v), Shape(viaLoupe.Picture1->Widget()));
        // Working in it does not move the view.
        EXPECT_EQ(v->Centre(), centre);
    }
    // Confirms that the script ended with the tool off, as its last press and drag need.
    EXPECT_EQ(direct.State().Tool, 0);
}

TEST(WorkingInTheLoupe, OtherPanelsTakeNoGesture)
{
    QTemporaryDir dir;
    Form1 w;
    ASSERT_TRUE(OpenPicture(w, dir, PatternPicture(40, 30)));
    // The tool is switched on, so nothing but the choice of panel can keep the gesture from
    // marking.
    w.MenuItem(1)->trigger();
    LoupeWindow* l = w.Loupe();
    l->show();
    GestureDriver(w.PicMask->Widget()).Move({10, 10});
    // Taken after the loupe has moved to PicMask, so the comparison covers just the press, drag
    // and release in the loupe.
    const Snapshot before = Take(w);
    GestureDriver onLoupe(l->View());
    Play(onLoupe, {Down(InView(*l->View(), {5, 5}).x(), InView(*l->View(), {5, 5}).y()), To(100, 100), Up()});
    EXPECT_TRUE(Unchanged(w, before));
}

} // namespace
