// SPDX-License-Identifier: MIT
// "Einfügen": the clipboard's picture becomes a floating piece that shows,
// drags and drops like any other; a clipboard without a usable picture
// changes nothing.
#include "editor/clipboard/clipboardread.h"
#include "fixtures.h"
#include "gesturedriver.h"
#include "support/panels.h"
#include "toolkit/color.h"
#include "toolkit/msgbox.h"
#include "toolkit/panel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>

#include <string>
#include <vector>

using namespace gesturetest;
using testsupport::Kept;

namespace {

// Pastes pictures into a Form1 and compares its panels, pixel by pixel, with rasters worked out by
// the tests. Keyed turns a source picture into the expected image and mask, and Floats checks the
// selection state, the panels and the view against them. Some tests hand a picture straight to
// PastePicture; others fill the clipboard first and trigger the menu action, so that reading and
// decoding run as well. The Paste fixture collects message texts, which a refusal must produce and
// a successful paste must not.
QRgb Argb(int a, int r, int g, int b)
{
    // qRgba takes alpha last, while this helper takes it first, in the order of an 0xAARRGGBB
    // value.
    return qRgba(r, g, b, a);
}

// 8 x 6, straight alpha: a pixel is transparent where it is white or its
// alpha is below 128, whatever its colour.
QImage AlphaPicture()
{
    // Not premultiplied, so a pixel keeps its colour whatever its alpha; premultiplying would turn
    // the clear red below into plain zero. The loop's colours are all opaque and not white,
    // reaching 172,198,64 at 7,5.
    QImage img(8, 6, QImage::Format_ARGB32);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            img.setPixel(x, y, Argb(255, 0x20 + x * 20, 0x30 + y * 30, 0x40));
    img.setPixel(0, 0, Argb(0, 255, 0, 0));       // clear red: transparent
    img.setPixel(1, 0, Argb(127, 0, 0, 255));     // just below the threshold: transparent
    img.setPixel(2, 0, Argb(128, 0, 200, 0));     // at it: opaque, its own green
    img.setPixel(3, 0, Argb(255, 255, 255, 255)); // white: transparent
    img.setPixel(4, 0, Argb(255, 254, 255, 255)); // near white: opaque
    img.setPixel(5, 0, Argb(200, 255, 255, 255)); // white, partly clear: transparent
    return img;
}

// What the piece's panels must hold for `picture`, by the rule above.
Rasters Keyed(const QImage& picture)
{
    // A picture without alpha reads as alpha 255 after this, which leaves white as the only
    // transparent colour.
    const QImage p = picture.convertToFormat(QImage::Format_ARGB32);
    Rasters r{QImage(p.size(), QImage::Format_RGB32), QImage(p.size(), QImage::Format_RGB32)};
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            const QRgb px = p.pixel(x, y);
            // The white test ignores alpha. In AlphaPicture the pixel at 1,0 has alpha 127 and is
            // clear: black in the image, white in the mask. The one at 2,0 has 128 and is stored
            // as 0xFF00C800, full alpha forced on, with a black mask.
            const bool clear = qAlpha(px) < 128 || (px & 0xFFFFFFu) == 0xFFFFFFu;
            r.image.setPixel(x, y, clear ? 0xFF000000u : (0xFF000000u | px));
            r.mask.setPixel(x, y, clear ? 0xFFFFFFFFu : 0xFF000000u);
        }
    return r;
}

QByteArray Encoded(const QImage& img, const char* format)
{
    return fixtures::Encode(img, format);
}

class Paste : public ::testing::Test {
protected:
    // The sink holds a pointer to this fixture and the clipboard is shared by the whole process,
    // so neither may carry over into the next test.
    void TearDown() override
    {
        tk::SetMsgSink({});
        QGuiApplication::clipboard()->clear();
    }
    testing::AssertionResult Start(Session& s, Session::Tool tool = Session::Tool::Mark)
    {
        testing::AssertionResult started = s.Start(tool);
        // Installed after Session::Start, so texts reported during the start are not collected
        // here and the tests count only what follows.
        tk::SetMsgSink([this](tk::MsgIcon, const QString&, const QString& text) { messages_.push_back(text); });
        return started;
    }
    void PasteFromMenu(Session& s)
    {
        QAction* paste = s.w.findChild<QAction*>(QStringLiteral("mnuPaste"));
        ASSERT_NE(paste, nullptr);
        paste->trigger();
    }

    std::vector<QString> messages_;
};

// The piece floats at `at`, framed, over the unchanged picture.
testing::AssertionResult Floats(const Session& s, const Rasters& piece, QPoint at)
{
    const SelectionState& st = s.w.State();
    // The far corner is position plus size, one past the last pixel: an 8 x 6 piece at 13,9 has
    // the corners 13,9 and 21,15.
    const Corners c{at.x(), at.y(), at.x() + piece.image.width(), at.y() + piece.image.height()};
    if (!CornersAre(st, c))
        return CornersAre(st, c);
    // Tool must be 1 even if the session began without a tool, so a paste switches it on. Lifted
    // is -1 when set, FrameShown 1.
    if (st.Tool != 1 || st.Lifted != -1 || st.Marked != 0 || st.Dragging != 0 || st.FrameShown != 1)
        return testing::AssertionFailure()
               << "Tool " << st.Tool << " Lifted " << st.Lifted << " Marked " << st.Marked << " Dragging "
               << st.Dragging << " FrameShown " << st.FrameShown;
    // Until the drop, only Picture1 shows the piece, overlaid first and framed after. PicImage,
    // PicMask and Picture1Copy must still match the original, with no hole cut and nothing
    // stamped.
    for (const auto& [what, got, want] :
         {std::tuple{"PicScaleImage", Kept(*s.w.PicScaleImage), piece.image},
          std::tuple{"PicScaleMask", Kept(*s.w.PicScaleMask), piece.mask},
          std::tuple{"PicImage", Kept(*s.w.PicImage), s.original.image},
          std::tuple{"PicMask", Kept(*s.w.PicMask), s.original.mask},
          std::tuple{"Picture1Copy", Kept(*s.w.Picture1Copy), Composite(s.original)},
          std::tuple{"Picture1", Kept(*s.w.Picture1), Framed(Overlay(Composite(s.original), piece, at), c)}})
        if (testing::AssertionResult same = SameImage(got, want); !same)
            return same << " in " << what;
    // The view shows the piece: its colours where it is opaque.
    const QImage view = Kept(*s.w.Picture2);
    if (view.size() != piece.image.size())
        return testing::AssertionFailure() << "the view is " << view.width() << " x " << view.height();
    // Only opaque pixels are compared, because the view shows its background through the others.
    // The size check above keeps the reads in range.
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x)
            if (testsupport::ColorAt(piece.mask, x, y) == tk::kBlack &&
                testsupport::ColorAt(view, x, y) != testsupport::ColorAt(piece.image, x, y))
                return testing::AssertionFailure() << "the view differs at " << x << "," << y;
    return testing::AssertionSuccess();
}

TEST_F(Paste, ThePictureFloatsFramedWhereTheMouseLastWasOverPicture1)
{
    for (const Session::Tool tool : {Session::Tool::Off, Session::Tool::Mark}) {
        SCOPED_TRACE(tool == Session::Tool::Off ? "no tool" : "the mark tool");
        Session s;
        ASSERT_TRUE(Start(s, tool));
        // The fraction is dropped: 13.4,9.2 puts the piece at 13,9.
        s.d.Move(QPointF(13.4, 9.2));
        ASSERT_TRUE(s.w.PastePicture(AlphaPicture()));
        EXPECT_TRUE(messages_.empty());
        EXPECT_TRUE(Floats(s, Keyed(AlphaPicture()), QPoint(13, 9)));
        EXPECT_TRUE(s.w.IsChanged());
        // The mouse rests on the piece's corner: a press there grabs it.
        EXPECT_EQ(s.w.Picture1->MousePointer(), tk::MousePointer::SizeAll);
    }
}

TEST_F(Paste, WithoutTheMouseOverPicture1ThePieceGoesTopLeft)
{
    Session s;
    ASSERT_TRUE(Start(s));
    // Held moves beyond the panel are reported, but are not over it.
    Play(s.d, {To(5, 5), Down(5, 5), To(70, 60), To(-20, -3), Up()});
    const Rasters piece = Keyed(AlphaPicture());
    // This session never sees the mouse, so its piece lands at 0,0. The first one still counts
    // 5,5, its last position over the panel, which gives the far corner 13,11.
    Session fresh;
    ASSERT_TRUE(Start(fresh));
    ASSERT_TRUE(fresh.w.PastePicture(AlphaPicture()));
    EXPECT_TRUE(Floats(fresh, piece, QPoint(0, 0)));
    ASSERT_TRUE(s.w.PastePicture(AlphaPicture()));
    EXPECT_TRUE(CornersAre(s.w.State(), {5, 5, 13, 11}));
}

TEST_F(Paste, ThePastedPieceDragsAndDropsLikeAnyOther)
{
    Session s;
    ASSERT_TRUE(Start(s));
    s.d.Move(QPointF(3, 2));
    ASSERT_TRUE(s.w.PastePicture(AlphaPicture()));
    const Rasters piece = Keyed(AlphaPicture());

    // The press at 4,3 grabs the piece one pixel in from its corner at 3,2, and that offset holds
    // during the drag: mouse 10,8 means piece 9,7. No frame is expected while dragging.
    Play(s.d, {To(4, 3), Down(4, 3), To(10, 8)});
    EXPECT_EQ(s.w.State().Dragging, -1);
    EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), Overlay(Composite(s.original), piece, QPoint(9, 7))));
    Play(s.d, {To(30, 20), Up()});
    // Framed where it was let go.
    EXPECT_TRUE(CornersAre(s.w.State(), {29, 19, 37, 25}));
    EXPECT_TRUE(SameImage(Kept(*s.w.Picture1),
                          Framed(Overlay(Composite(s.original), piece, QPoint(29, 19)), {29, 19, 37, 25})));

    // A press outside drops it there: it covers the picture only where it
    // is opaque, and the part past the edge is cut off.
    Play(s.d, {To(2, 2), Down(2, 2), Up()});
    Rasters want = s.original;
    Stamp(want, piece, QPoint(29, 19));
    EXPECT_TRUE(SameImage(Kept(*s.w.PicImage), want.image));
    EXPECT_TRUE(SameImage(Kept(*s.w.PicMask), want.mask));
    EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), Composite(want)));
    EXPECT_EQ(s.w.State().Lifted, 0);
    EXPECT_EQ(s.w.State().Tool, 0);
    EXPECT_TRUE(Invariants(s.w, false));
}

TEST_F(Paste, APieceFloatingBeforeIsDroppedFirst)
{
    Session s;
    ASSERT_TRUE(Start(s));
    Play(s.d, {Down(10, 8), To(22, 18), Up(), To(12, 10), Down(12, 10), To(20, 15), Up()});
    // Read before the paste, which overwrites the corners. The drag from 12,10 to 20,15 moved the
    // piece by 8,5, from 10,8 to 18,13.
    const QPoint oldAt(s.w.State().X1, s.w.State().Y1);
    s.d.Move(QPointF(1, 20));
    ASSERT_TRUE(s.w.PastePicture(AlphaPicture()));
    Rasters dropped = s.original;
    // The hole comes before the stamp because the old and new places overlap; cutting last would
    // erase part of the dropped piece. The block is taken from the original, since the copy
    // already has the hole.
    CutHole(dropped, BlockRect({10, 8, 22, 18}));
    Stamp(dropped, BlockOf(s.original, BlockRect({10, 8, 22, 18})), oldAt);
    EXPECT_TRUE(SameImage(Kept(*s.w.PicImage), dropped.image));
    EXPECT_TRUE(SameImage(Kept(*s.w.PicMask), dropped.mask));
    EXPECT_TRUE(SameImage(Kept(*s.w.Picture1Copy), Composite(dropped)));
    EXPECT_TRUE(CornersAre(s.w.State(), {1, 20, 9, 26}));
    EXPECT_TRUE(SameImage(Kept(*s.w.PicScaleImage), Keyed(AlphaPicture()).image));
}

// --- through the clipboard --------------------------------------------------

struct Offer {
    const char* name;
    // Makes a new object on each call, because the clipboard takes ownership of what setMimeData
    // gets. Null means that the clipboard stays empty.
    std::function<QMimeData*()> data;
};

TEST_F(Paste, AClipboardWithoutAUsablePictureChangesNothing)
{
    const std::vector<std::pair<Offer, const char*>> cases = {
        {{"nothing", [] { return nullptr; }}, "the clipboard holds no picture"},
        {{"text",
          [] {
              auto* m = new QMimeData;
              m->setText(QStringLiteral("a picture"));
              return m;
          }},
         "the clipboard holds no picture"},
        {{"a PNG declaring 40000 x 40000",
          [] {
              auto* m = new QMimeData;
              // Only a header with no pixels behind it, yet the message must name the size: the
              // size check has to come before any complaint about missing data.
              m->setData(QStringLiteral("image/png"), fixtures::PngHeaderOnly(40000, 40000));
              return m;
          }},
         "40000 x 40000"},
        {{"a PNG declaring 9000 x 9000, past the pixel budget",
          [] {
              auto* m = new QMimeData;
              m->setData(QStringLiteral("image/png"), fixtures::PngHeaderOnly(9000, 9000));
              return m;
          }},
         "9000 x 9000"},
        {{"a damaged PNG",
          [] {
              auto* m = new QMimeData;
              // A PNG's signature and header chunk take 8 + 25 = 33 bytes, so the first 40 keep
              // the declared 8 x 6 size but break off inside the next chunk.
              m->setData(QStringLiteral("image/png"), Encoded(AlphaPicture(), "PNG").left(40));
              return m;
          }},
         "is damaged: its PNG data ends early"},
    };
    for (const auto& [offer, why] : cases) {
        SCOPED_TRACE(offer.name);
        Session s;
        ASSERT_TRUE(Start(s));
        Play(s.d, {Down(10, 8), To(22, 18), Up()}); // a marked piece must stay marked
        QGuiApplication::clipboard()->clear();
        if (QMimeData* m = offer.data())
            QGuiApplication::clipboard()->setMimeData(m);
        const Snapshot before = Take(s.w);
        messages_.clear();
        PasteFromMenu(s);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_TRUE(messages_[0].startsWith(QStringLiteral("Cannot paste: "))) << messages_[0].toStdString();
        EXPECT_TRUE(messages_[0].contains(QLatin1String(why))) << messages_[0].toStdString();
        EXPECT_TRUE(Unchanged(s.w, before));
        EXPECT_FALSE(s.w.IsChanged());
    }
}

TEST_F(Paste, TooLargeAPictureHandedOverIsRefused)
{
    Session s;
    ASSERT_TRUE(Start(s));
    const Snapshot before = Take(s.w);
    // Just 40000 pixels in all, fewer than many ordinary pictures, so it is the length of one side
    // that gets refused.
    QImage tall(1, 40000, QImage::Format_ARGB32);
    tall.fill(Qt::red);
    EXPECT_FALSE(s.w.PastePicture(tall));
    EXPECT_FALSE(s.w.PastePicture(QImage()));
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_TRUE(messages_[0].contains(QStringLiteral("1 x 40000")));
    EXPECT_TRUE(Unchanged(s.w, before));
    EXPECT_FALSE(s.w.IsChanged());
}

TEST_F(Paste, EachPictureFormatOnTheClipboardIsTaken)
{
    // Dropping alpha leaves white as the only transparent colour: the clear red at 0,0 becomes
    // solid red. The two pictures thus key differently, which reveals the format that was read.
    const QImage opaque = AlphaPicture().convertToFormat(QImage::Format_RGB32);
    const std::vector<std::pair<Offer, QImage>> cases = {
        {{"PNG with alpha",
          [] {
              auto* m = new QMimeData;
              m->setData(QStringLiteral("image/png"), Encoded(AlphaPicture(), "PNG"));
              return m;
          }},
         AlphaPicture()},
        // The PNG wins over the opaque formats offered beside it.
        {{"PNG beside BMP",
          [opaque] {
              auto* m = new QMimeData;
              // Put in before the PNG, so the PNG has to win by preference and not by being
              // offered first.
              m->setData(QStringLiteral("image/bmp"), Encoded(opaque, "BMP"));
              m->setData(QStringLiteral("image/png"), Encoded(AlphaPicture(), "PNG"));
              return m;
          }},
         AlphaPicture()},
        {{"BMP only",
          [opaque] {
              auto* m = new QMimeData;
              m->setData(QStringLiteral("image/bmp"), Encoded(opaque, "BMP"));
              return m;
          }},
         opaque},
        {{"a picture handed over inside the program",
          [opaque] {
              auto* m = new QMimeData;
              m->setImageData(opaque);
              return m;
          }},
         opaque},
    };
    for (const auto& [offer, picture] : cases) {
        SCOPED_TRACE(offer.name);
        Session s;
        ASSERT_TRUE(Start(s));
        QGuiApplication::clipboard()->setMimeData(offer.data());
        PasteFromMenu(s);
        EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? std::string() : messages_[0].toStdString());
        // Emptied so that a message in one case does not fail the cases after it.
        messages_.clear();
        EXPECT_TRUE(Floats(s, Keyed(picture), QPoint(0, 0)));
    }
}

TEST_F(Paste, WhatKopierenCopiedPastesBackAsThePiece)
{
    Session s;
    ASSERT_TRUE(Start(s));
    // The view draws the piece over its background; the round trip is
    // exact when that is white, as the key colour is.
    ASSERT_EQ(tk::ResolveColor(tk::kSysWindowBackground), tk::kWhite);
    Play(s.d, {Down(10, 8), To(22, 18), Up()});
    s.Menu(2);
    // Dropping a marking that was never dragged must leave the picture as it was, since Floats
    // compares with the original below.
    Play(s.d, {To(30, 3), Down(30, 3), Up()}); // drop the marking, tool off
    s.d.Move(QPointF(25, 15));
    PasteFromMenu(s);
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(Floats(s, BlockOf(s.original, BlockRect({10, 8, 22, 18})), QPoint(25, 15)));
}

// Calls the decoder without a window or clipboard. Refused bytes come back as a reason in `why`,
// which for empty input says that there is no picture.
TEST(PasteDecode, TheHeaderIsCheckedBeforeThePixelsAreDecoded)
{
    // A PNG that declares a huge size and holds no pixels: refused for its
    // size, not as damaged, so the size was read first.
    const ClipboardPicture big = DecodeClipboardPicture(fixtures::PngHeaderOnly(20000, 20000));
    EXPECT_TRUE(big.picture.isNull());
    EXPECT_TRUE(big.why.contains(QStringLiteral("20000 x 20000"))) << big.why.toStdString();
    EXPECT_TRUE(DecodeClipboardPicture(QByteArray()).why.contains(QStringLiteral("no picture")));
}

TEST(PasteMenu, BearbeitenEndsWithEinfuegen)
{
    Form1 w;
    QMenu* bearbeiten = nullptr;
    for (QAction* a : w.menuBar()->actions())
        if (a->text() == QStringLiteral("&Bearbeiten"))
            bearbeiten = a->menu();
    ASSERT_NE(bearbeiten, nullptr);
    const QList<QAction*> items = bearbeiten->actions();
    // The index size() - 2 below needs at least two entries.
    ASSERT_GE(items.size(), 2);
    EXPECT_TRUE(items[items.size() - 2]->isSeparator());
    EXPECT_EQ(items.back()->text(), QStringLiteral("&Einfügen"));
    EXPECT_EQ(items.back()->shortcut(), QKeySequence(QStringLiteral("Ctrl+V")));
}

} // namespace
