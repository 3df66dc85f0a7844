// SPDX-License-Identifier: MIT
// The view, the thumbnail, the drop of a selection and the copy.
#include "editor/form1.h"
#include "loader/loadpicture.h"
#include "support/panels.h"
#include "toolkit/commondialog.h"
#include "toolkit/msgbox.h"
#include "toolkit/picturebox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPalette>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

using testsupport::ColorAt;
using testsupport::Hex;
using testsupport::SameImage;
using testsupport::Kept;
using testsupport::MakeImage;
using testsupport::PanelColor;
using tk::Color;
using tk::kBlack;
using tk::kWhite;

namespace {

// Checks what the editor window shows and hands on: the modes of PicUpdate, the thumbnail drawn by
// PaintIcon, and the image that the copy command leaves on the clipboard. The Views fixture builds
// a Form1 under a known palette, loads pictures through a temporary BMP file and plays mouse input
// by emitting Picture1's signals. Tests put recognisable content into the panels, run the
// operation and compare the kept pixels with a snapshot or a computed image. The palette and the
// message sink outlive a single window, so set-up installs them before the form exists and
// tear-down undoes them after it is gone.
constexpr Color kGrey = 0xE0E0E0;
// The view's background comes from the palette; a colour that no picture
// here uses, so that "over the background" cannot pass by accident.
constexpr Color kViewBack = 0x996633;

::testing::AssertionResult AllOf(const QImage& img, Color c)
{
    // Stops at the first differing pixel and reports its place and both colours. An image without
    // pixels passes, since there is nothing to differ.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (ColorAt(img, x, y) != c)
                return ::testing::AssertionFailure()
                       << "(" << x << ", " << y << ") is " << Hex(ColorAt(img, x, y)) << ", want " << Hex(c);
    return ::testing::AssertionSuccess();
}

// 40 x 30: a white column band (transparent) and colours elsewhere.
QImage SamplePicture()
{
    // From x = 10 on, each pixel has its own colour: red stays 0xC0, green is 4 * x and blue is 2
    // * y, so (10, 0) gives 0x0028C0. At most 4 * 39 = 156 and 2 * 29 = 58, the channels do not
    // carry into each other, and no pixel equals kWhite, kViewBack or the test greens.
    return MakeImage(40, 30,
                     [](int x, int y) { return x < 10 ? kWhite : Color(0x0000C0 + (x << 10) + (y << 17)); });
}

// Owns one Form1 per test, along with the messages it raised and the directory its pictures are
// loaded from.
class Views : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = QApplication::palette();
        QPalette pal = saved_;
        // A Color keeps red in its low byte, so QColor(0x33, 0x66, 0x99) reads back as 0x996633,
        // which is kViewBack.
        pal.setColor(QPalette::Base, QColor(0x33, 0x66, 0x99));
        // Has to come before the form is built; the assertion below proves that Picture2 took its
        // background from this palette.
        QApplication::setPalette(pal);
        // Message texts are collected here instead, so that Open can tell a failed load from a
        // good one and print the reason.
        tk::SetMsgSink([this](tk::MsgIcon, const QString&, const QString& text) { messages_ << text; });
        w_ = std::make_unique<Form1>();
        ASSERT_EQ(w_->Picture2->BackColor(), kViewBack);
    }
    void TearDown() override
    {
        // The form goes first, while the sink it may still report to is in place. The sink
        // captures this fixture and must be removed before the fixture dies.
        w_.reset();
        tk::SetMsgSink({});
        tk::CommonDialog::SetResponder({});
        QApplication::setPalette(saved_);
    }

    void Open(const QImage& img)
    {
        // The counter gives each picture its own file, so a second Open in one test does not
        // overwrite the first.
        const QString path = dir_.filePath(QStringLiteral("picture%1.bmp").arg(++files_));
        ASSERT_TRUE(img.save(path));
        w_->OpenFile(path);
        ASSERT_TRUE(messages_.isEmpty()) << messages_.join(QLatin1Char('\n')).toStdString();
        // Picture1 must have taken the picture's width; later mouse positions and pixel
        // comparisons count in picture coordinates.
        ASSERT_EQ(w_->Picture1->Width(), img.width());
    }

    // Emits the panel's signal directly, so no shown window or real cursor is needed. The held
    // argument is the button state during the move, 0 for none.
    void Move(float x, float y, int held = 0) { emit tk::PictureBox::Of(w_->Picture1)->MouseMove(held, 0, x, y); }
    void Press(float x, float y) { emit tk::PictureBox::Of(w_->Picture1)->MouseDown(tk::kLeftButton, 0, x, y); }
    void Release(float x, float y) { emit tk::PictureBox::Of(w_->Picture1)->MouseUp(tk::kLeftButton, 0, x, y); }
    // Follows the order of a real drag: arrive without a button, press, move with the left button
    // held, release. The second corner is exclusive: dragging from (5, 5) to (25, 15) yields a
    // piece of 20 x 10.
    void Mark(float x1, float y1, float x2, float y2)
    {
        Move(x1, y1);
        Press(x1, y1);
        Move(x2, y2, tk::kLeftButton);
        Release(x2, y2);
    }

    Form1& w() { return *w_; }

    QPalette saved_;
    QStringList messages_;
    QTemporaryDir dir_;
    int files_ = 0;
    std::unique_ptr<Form1> w_;
};

// Views is already a Test, so only the parameter interface is added; TestWithParam would bring in
// a second Test base.
class WholePictureModes : public Views, public ::testing::WithParamInterface<int> {};

// Mode 0, and every value that is neither 1 nor 2, shows the whole working
// picture, drawing included, and makes it Picture1's background.
TEST_P(WholePictureModes, ViewTakesTheWorkingPictureAndItsSize)
{
    Open(SamplePicture());
    // Makes the kept pixels differ from the loaded picture, so a mode that copied only the
    // background would fail.
    w().Picture1->Line(2, 2, 8, 6, tk::BoxFill::Filled, 0x0000FF);
    const QImage drawn = Kept(*w().Picture1);
    // A different view beforehand, so that a stale one shows.
    w().Picture2->SetPicture(tk::StdPicture(MakeImage(7, 5, [](int, int) { return Color(0x00FF00); })));

    w().PicUpdate(std::int16_t(GetParam()));

    // Picture() is the background alone, Kept the background with its drawing. Both must now equal
    // the earlier composite.
    EXPECT_TRUE(SameImage(w().Picture1->Picture().image(), drawn));
    EXPECT_TRUE(SameImage(Kept(*w().Picture1), drawn));
    EXPECT_EQ(w().Picture2->Width(), 40);
    EXPECT_EQ(w().Picture2->Height(), 30);
    EXPECT_TRUE(SameImage(Kept(*w().Picture2), drawn));
    // The thumbnail follows: 40 x 30 is drawn 24 high from y = 4, and the
    // drawn box lands near its top-left corner.
    EXPECT_EQ(PanelColor(*w().PicIcon, 4, 7), Color(0x0000FF));
    // Row 1 lies above the drawn area, which starts at y = 4, so the clearing colour shows.
    EXPECT_EQ(PanelColor(*w().PicIcon, 20, 1), kGrey);
    // At a scale of 40 / 32 = 1.25, thumbnail pixel (2, 20) comes from about (2.5, 20) in the
    // picture, inside the white band x < 10.
    EXPECT_EQ(PanelColor(*w().PicIcon, 2, 20), kWhite);
}

// The values 1 and 2 are left out because they have tests of their own below.
INSTANTIATE_TEST_SUITE_P(Modes, WholePictureModes, ::testing::Values(0, 5, -1, 3));

TEST_F(Views, ModeOneShowsTheSelectionOverTheViewsBackground)
{
    Open(SamplePicture());
    // Mode 1 may change only the view, so Picture1's background is compared with this at the end.
    const QImage before = Kept(*w().Picture1);
    // A 20 x 10 floating selection, opaque on its left 12 columns.
    w().PicScaleMask->SetPicture(
        tk::StdPicture(MakeImage(20, 10, [](int x, int) { return x < 12 ? kBlack : kWhite; })));
    w().PicScaleImage->SetPicture(
        tk::StdPicture(MakeImage(20, 10, [](int x, int y) { return x < 12 ? Color(0x10A020 + y) : kBlack; })));

    // Expected per pixel: where the mask is black the piece shows, where it is white the view's
    // own background does.
    w().PicUpdate(1);

    EXPECT_EQ(w().Picture2->Width(), 20);
    EXPECT_EQ(w().Picture2->Height(), 10);
    const QImage view = Kept(*w().Picture2);
    // Checked before the loop so that the coordinates below lie inside the image.
    ASSERT_EQ(view.size(), QSize(20, 10));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(ColorAt(view, x, y), x < 12 ? Color(0x10A020 + y) : kViewBack) << x << "," << y;
    EXPECT_TRUE(SameImage(w().Picture1->Picture().image(), before));
}

// Stamping is made visible by putting a different piece in the floating
// panels after the marking: a solid opaque green block.
TEST_F(Views, ModeTwoWithAMarkingErasesTheFrameAndStampsTheSelection)
{
    Open(SamplePicture());
    // These snapshots are taken before the marking tool draws anything and serve as the reference
    // for all pixels outside the stamped block.
    const QImage picture = Kept(*w().Picture1);
    const QImage image = Kept(*w().PicImage);
    const QImage mask = Kept(*w().PicMask);
    w().MenuItem(1)->trigger();
    Mark(5, 5, 25, 15);
    // These assertions separate a fault in the marking from one in mode 2: corners, flags, visible
    // frame and piece size must be right before PicUpdate runs.
    ASSERT_EQ(w().State().X1, 5) << "the mouse marking went wrong";
    ASSERT_EQ(w().State().X2, 25) << "the mouse marking went wrong";
    ASSERT_EQ(w().State().Marked, -1);
    ASSERT_EQ(w().State().FrameShown, 1);
    ASSERT_FALSE(SameImage(Kept(*w().Picture1), picture)) << "the frame should show";
    ASSERT_EQ(w().PicScaleImage->Width(), 20);
    ASSERT_EQ(w().PicScaleImage->Height(), 10);
    w().PicScaleMask->SetPicture(tk::StdPicture(MakeImage(20, 10, [](int, int) { return kBlack; })));
    // This green does not occur in the sample picture, so each stamped pixel can be told from an
    // old one.
    w().PicScaleImage->SetPicture(tk::StdPicture(MakeImage(20, 10, [](int, int) { return Color(0x00C000); })));

    w().PicUpdate(2);

    // The stamp goes into PicImage, PicMask and Picture1Copy, while Picture1 itself only loses the
    // frame and keeps its old pixels.
    EXPECT_TRUE(SameImage(Kept(*w().Picture1), picture)) << "frame left behind";
    EXPECT_EQ(w().State().Marked, 0);
    EXPECT_EQ(w().State().Lifted, 0);
    EXPECT_EQ(w().State().FrameShown, 0);
    EXPECT_EQ(w().Picture1->MousePointer(), tk::MousePointer::Arrow);
    // Pen settings stay with the panel, so later drawing on Picture1 would inherit whatever was
    // left here.
    EXPECT_EQ(w().Picture1->DrawMode(), tk::DrawMode::CopyPen);
    EXPECT_EQ(w().Picture1->DrawStyle(), tk::DrawStyle::Solid);
    EXPECT_TRUE(AllOf(Kept(*w().Picture2), kViewBack));

    // Covers x 5 to 24 and y 5 to 14, which matches the exclusive corner (25, 15) of the marking.
    const QRect block(5, 5, 20, 10);
    const QImage newImage = Kept(*w().PicImage), newMask = Kept(*w().PicMask), copy = Kept(*w().Picture1Copy);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool in = block.contains(x, y);
            ASSERT_EQ(ColorAt(newImage, x, y), in ? Color(0x00C000) : ColorAt(image, x, y)) << x << "," << y;
            // Black in the mask means opaque, so the stamped block becomes solid there while the
            // rest keeps its former mask.
            ASSERT_EQ(ColorAt(newMask, x, y), in ? kBlack : ColorAt(mask, x, y)) << x << "," << y;
            ASSERT_EQ(ColorAt(copy, x, y), in ? Color(0x00C000) : ColorAt(picture, x, y)) << x << "," << y;
        }
}

TEST_F(Views, ModeTwoWithNothingMarkedStillResetsPointerAndFrameFlag)
{
    Open(SamplePicture());
    w().MenuItem(1)->trigger();
    // A press and release without a move marks nothing but shows the frame.
    Move(7, 7);
    Press(7, 7);
    Release(7, 7);
    Move(9, 9); // the mark tool shows its crosshair again
    ASSERT_EQ(w().State().Marked, 0);
    ASSERT_EQ(w().State().Lifted, 0);
    // The frame flag is up although nothing is marked. That is the case under test: the reset must
    // not depend on Marked.
    ASSERT_EQ(w().State().FrameShown, 1);
    ASSERT_EQ(w().Picture1->MousePointer(), tk::MousePointer::Cross);
    // Taken after the click, so mode 2 has to drop the flag and the pointer without changing a
    // pixel in these four panels.
    const QImage picture = Kept(*w().Picture1);
    const QImage image = Kept(*w().PicImage), mask = Kept(*w().PicMask), copy = Kept(*w().Picture1Copy);

    w().PicUpdate(2);

    EXPECT_EQ(w().Picture1->MousePointer(), tk::MousePointer::Arrow);
    EXPECT_EQ(w().State().FrameShown, 0);
    EXPECT_TRUE(AllOf(Kept(*w().Picture2), kViewBack));
    EXPECT_TRUE(SameImage(Kept(*w().Picture1), picture));
    EXPECT_TRUE(SameImage(Kept(*w().PicImage), image));
    EXPECT_TRUE(SameImage(Kept(*w().PicMask), mask));
    EXPECT_TRUE(SameImage(Kept(*w().Picture1Copy), copy));
}

struct ThumbCase {
    const char* name;
    int w, h;
    QRect drawn; // where the picture lands in the 32 x 32 thumbnail
};

// GoogleTest finds this overload by argument type and prints the case name in failures instead of
// raw bytes.
void PrintTo(const ThumbCase& c, std::ostream* os)
{
    *os << c.name;
}

class Thumbnail : public ::testing::TestWithParam<ThumbCase> {};

// Block colours whose blocks are exactly one thumbnail pixel, so that the
// expected thumbnail does not depend on how a pixel is sampled.
Color BlockColour(int bx, int by)
{
    // Blue is fixed at 0x40 and so differs from kGrey's 0xE0. Block (2, 3) gives 0x401B0E. Steps
    // of 7 and 9 keep the 32 columns and 32 rows apart even where the green byte wraps.
    return Color(0x400000 | ((by * 9) & 0xFF) << 8 | ((bx * 7) & 0xFF));
}

TEST_P(Thumbnail, FitsTheLongerSideAndCentresTheShorter)
{
    const ThumbCase& c = GetParam();
    Form1 w;
    // A full square first, so that the clearing to grey is seen.
    w.Picture1->SetPicture(tk::StdPicture(MakeImage(16, 16, [](int, int) { return Color(0x0000FF); })));
    w.PaintIcon();
    ASSERT_TRUE(AllOf(Kept(*w.PicIcon), 0x0000FF));

    // Source pixels per thumbnail pixel along the longer side: 128 / 32 = 4, 2016 / 32 = 63. The
    // cases use multiples of 32 here, so the division is exact.
    const int scale = std::max(c.w, c.h) / 32;
    w.Picture1->SetPicture(
        tk::StdPicture(MakeImage(c.w, c.h, [&](int x, int y) { return BlockColour(x / scale, y / scale); })));
    w.PaintIcon();

    EXPECT_EQ(w.PicIcon->BackColor(), kGrey);
    const QImage thumb = Kept(*w.PicIcon);
    ASSERT_EQ(thumb.size(), QSize(32, 32));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Inside the expected rectangle the block index counts from its corner, outside it the
            // clearing grey must show.
            const Color want = c.drawn.contains(x, y) ? BlockColour(x - c.drawn.x(), y - c.drawn.y()) : kGrey;
            ASSERT_EQ(ColorAt(thumb, x, y), want) << x << "," << y;
        }
}

// 64 x 128 becomes 16 x 32, placed at x = (32 - 16) / 2 = 8. For 3200 x 10 the short side would be
// 0.1 pixel, yet one row is expected, at y = 16. The names become part of the test names and must
// be unique, made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, Thumbnail,
                         ::testing::Values(ThumbCase{"Tall64x128", 64, 128, {8, 0, 16, 32}},
                                           ThumbCase{"Wide128x64", 128, 64, {0, 8, 32, 16}},
                                           ThumbCase{"Square64", 64, 64, {0, 0, 32, 32}},
                                           ThumbCase{"Square32", 32, 32, {0, 0, 32, 32}},
                                           // Long and thin: at least one row or column shows, centred.
                                           ThumbCase{"Wide2016x32", 2016, 32, {0, 16, 32, 1}},
                                           ThumbCase{"Wide2048x32", 2048, 32, {0, 16, 32, 1}},
                                           ThumbCase{"Wide3200x10", 3200, 10, {0, 16, 32, 1}},
                                           ThumbCase{"Tall32x2048", 32, 2048, {16, 0, 1, 32}},
                                           ThumbCase{"Tall1x4000", 1, 4000, {16, 0, 1, 32}}),
                         [](const ::testing::TestParamInfo<ThumbCase>& i) { return std::string(i.param.name); });

// A square that does not scale by a whole factor still covers every pixel.
TEST(ThumbnailSquare, OddSquareFillsTheThumbnailExactly)
{
    Form1 w;
    const QImage pic = MakeImage(40, 40, [](int x, int y) { return Color(0x200000 + x + (y << 8)); });
    w.Picture1->SetPicture(tk::StdPicture(pic));
    w.PaintIcon();
    const QImage thumb = Kept(*w.PicIcon);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_NE(ColorAt(thumb, x, y), kGrey) << x << "," << y;
    // Corners must map to corners. With a step of 1.25, pixel 31 starts at 38.75 in the source;
    // cutting that down to 38 would miss the last column and fail.
    EXPECT_EQ(ColorAt(thumb, 0, 0), ColorAt(pic, 0, 0));
    EXPECT_EQ(ColorAt(thumb, 31, 31), ColorAt(pic, 39, 39));
    EXPECT_EQ(ColorAt(thumb, 31, 0), ColorAt(pic, 39, 0));
    EXPECT_EQ(ColorAt(thumb, 0, 31), ColorAt(pic, 0, 39));
}

TEST(ThumbnailEmpty, WithoutAPictureTheThumbnailIsCleared)
{
    Form1 w;
    ASSERT_EQ(w.Picture1->Picture().Handle(), 0);
    // Gives the thumbnail something to lose, so the clearing can be observed.
    w.PicIcon->SetPicture(tk::StdPicture(MakeImage(32, 32, [](int x, int) { return Color(0x0000FF + x); })));
    w.PaintIcon();
    EXPECT_EQ(w.PicIcon->Picture().Handle(), 0);
    EXPECT_EQ(w.PicIcon->Width(), 32);
    EXPECT_EQ(w.PicIcon->Height(), 32);
    // Compared with the colour the panel has at that moment, not with kGrey, so the test does not
    // fix which colour an empty thumbnail uses.
    EXPECT_TRUE(AllOf(Kept(*w.PicIcon), w.PicIcon->BackColor()));

    // Also after a picture was shown and then taken away.
    w.Picture1->SetPicture(tk::StdPicture(MakeImage(10, 10, [](int, int) { return Color(0x00FF00); })));
    w.PaintIcon();
    ASSERT_EQ(PanelColor(*w.PicIcon, 5, 5), Color(0x00FF00));
    // Called without a file, LoadPicture yields the empty picture, which brings back the starting
    // state.
    w.Picture1->SetPicture(tk::LoadPicture());
    w.PaintIcon();
    EXPECT_EQ(w.PicIcon->Picture().Handle(), 0);
    EXPECT_TRUE(AllOf(Kept(*w.PicIcon), w.PicIcon->BackColor()));
}

// Brings the image to one pixel format, since the clipboard may hand it back in another than it
// was given.
QImage ClipboardImage()
{
    return QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
}

TEST_F(Views, CopyAfterModeZeroPutsTheWholeWorkingPictureOnTheClipboard)
{
    // An unrelated image goes in first, so a copy that does nothing cannot pass.
    QGuiApplication::clipboard()->setImage(MakeImage(3, 3, [](int, int) { return Color(0x00FF00); }));
    Open(SamplePicture());
    w().MenuItem(2)->trigger();
    const QImage clip = ClipboardImage();
    EXPECT_TRUE(SameImage(clip, Kept(*w().Picture1)));
    EXPECT_TRUE(SameImage(clip, SamplePicture()));
    // The copy also leaves the whole picture as the view's background, not merely as drawing on
    // it.
    EXPECT_TRUE(SameImage(w().Picture2->Picture().image(), clip));
}

TEST_F(Views, CopyAfterSelectAllPutsTheSelectionOverTheViewsBackground)
{
    Open(SamplePicture());
    w().MenuItem(3)->trigger(); // "Alles Markieren" shows the selection in the view
    ASSERT_EQ(w().State().Marked, -1);
    w().MenuItem(2)->trigger();
    const QImage pic = SamplePicture();
    // White counts as transparent when everything is selected, so the band x < 10 turns into the
    // view's background and the remaining pixels stay as they are.
    const QImage want = MakeImage(40, 30, [&](int x, int y) {
        const Color c = ColorAt(pic, x, y);
        return c == kWhite ? kViewBack : c;
    });
    const QImage clip = ClipboardImage();
    EXPECT_TRUE(SameImage(clip, want));
    EXPECT_TRUE(SameImage(Kept(*w().Picture2), want));
}

} // namespace
