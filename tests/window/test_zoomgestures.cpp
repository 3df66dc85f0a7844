// SPDX-License-Identifier: MIT
// The window zoomed: a marking, a lift, a drag and a drop made at zoom 8
// and at 1/2 change the same picture pixels as the same gesture at one;
// the zoom's items, its field on the status bar, and Ctrl+wheel zooming
// about the pointer.
#include "editor/form1.h"
#include "editor/panels/panellayout.h"
#include "editor/view/loupewindow.h"
#include "gesturedriver.h"
#include "support/panels.h"
#include "toolkit/panel.h"
#include "toolkit/zoom.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <string>

using namespace gesturetest;
using testsupport::Kept;

namespace {

// Runs the editor window for real and compares what gestures do at different zooms. The helpers
// turn picture pixels into pointer positions and choose a zoom through its menu item, so a test
// states its points in picture coordinates and the window does the conversion back. One helper
// plays a whole mark, drag and drop and returns snapshots to compare. The other tests step through
// the zoom items, send wheel events straight to the picture's widget, and read the loupe's text.
// Each test builds its own window and temporary folder, so no state passes between them.
int StepOf(tk::Zoom z)
{
    for (std::size_t i = 0; i < tk::kZoomSteps.size(); ++i)
        if (tk::kZoomSteps[i] == z)
            return int(i);
    return -1;
}

// Goes through the action named after the step's index, so z must be one of kZoomSteps: for any
// other value StepOf gives -1 and no step action has that name.
void ZoomTo(Form1& w, tk::Zoom z)
{
    w.findChild<QAction*>(QStringLiteral("viewZoomStep%1").arg(StepOf(z)))->trigger();
}

// A point of Picture1's screen inside picture pixel p: not its corner, so
// that a reduction's rounding or an enlargement's block both show.
QPointF Over(const Form1& w, QPoint p)
{
    const tk::Zoom z = w.Picture1->Zoom();
    // At zoom 8 the offset is 3.5 + 0.25 = 3.75, close to the middle of the 8-pixel block; at one
    // it is 0.25. Rounding to the wrong neighbour would then show as a shifted marking.
    return QPointF(w.Picture1->ToScreen(p)) + QPointF((z.Up() - 1) / 2.0 + 0.25, (z.Up() - 1) / 2.0 + 0.25);
}

// Snapshots from two moments: marked and floating are taken after the marking and before the drag,
// the other three after the drop. The shown image is compared for equality between zooms, so
// Picture1 has to keep it at picture size, not at screen size.
struct Outcome {
    SelectionState marked;
    QImage floating;
    QImage image;
    QImage mask;
    QImage shown;
};

// Plays three gestures in a fixed order, each relying on the state the one before left: mark a
// rectangle, drag it from inside, click outside it to drop. The zoom is set before any position is
// worked out, because Over reads the panel's current zoom.
Outcome MarkLiftDragDrop(tk::Zoom z)
{
    Form1 w;
    QTemporaryDir dir;
    // EXPECT and not ASSERT: googletest's fatal assertions need a function that returns void.
    EXPECT_TRUE(OpenPicture(w, dir, PatternPicture(64, 48)));
    ZoomTo(w, z);
    EXPECT_EQ(w.Picture1->Zoom(), z);
    w.MenuItem(1)->trigger(); // "Markieren"
    GestureDriver d(w.Picture1->Widget());
    // Even picture pixels: a reduction by two reaches only those.
    Play(d, {To(Over(w, {6, 4}).x(), Over(w, {6, 4}).y()), Down(Over(w, {6, 4}).x(), Over(w, {6, 4}).y()),
             To(Over(w, {36, 28}).x(), Over(w, {36, 28}).y()), Up()});
    Outcome o;
    o.marked = w.State();
    o.floating = Kept(*w.PicScaleImage);
    // The grab point lies inside the marking (6,4)-(36,28), so the press drags instead of starting
    // a new marking. The move is (20,10), which puts the piece at (26,14)-(56,38), still within
    // the 64 x 48 picture.
    const QPointF grab = Over(w, {10, 10}), to = Over(w, {30, 20});
    Play(d, {To(grab.x(), grab.y()), Down(grab.x(), grab.y()), To(to.x(), to.y()), Up()});
    // (60,46) is outside the moved piece and inside the picture, so this click drops the piece. A
    // point within (26,14)-(56,38) would grab it again.
    const QPointF away = Over(w, {60, 46});
    Play(d, {To(away.x(), away.y()), Down(away.x(), away.y()), Up()});
    o.image = Kept(*w.PicImage);
    o.mask = Kept(*w.PicMask);
    o.shown = Kept(*w.Picture1);
    return o;
}

} // namespace

TEST(ZoomGestures, MarkLiftDragAndDropChangeTheSamePicturePixelsAtEveryZoom)
{
    const Outcome one = MarkLiftDragDrop(tk::Zoom::Times(1));
    // Checks the reference run against fixed numbers first; otherwise two runs that are wrong in
    // the same way would pass as equal. ASSERT stops here, since comparing with a bad reference
    // tells nothing.
    ASSERT_TRUE(CornersAre(one.marked, Corners{6, 4, 36, 28}));
    for (const tk::Zoom z : {tk::Zoom::Times(8), tk::Zoom::Times(3), tk::Zoom::Over(2)}) {
        // Names the zoom in a failure's message, such as "8" or "1/2", as the loop's checks are
        // the same for all of them.
        SCOPED_TRACE(z.Down() > 1 ? "1/" + std::to_string(z.Down()) : std::to_string(z.Up()));
        const Outcome o = MarkLiftDragDrop(z);
        EXPECT_TRUE(CornersAre(o.marked, CornersOf(one.marked)));
        EXPECT_TRUE(SameImage(o.floating, one.floating));
        EXPECT_TRUE(SameImage(o.image, one.image));
        EXPECT_TRUE(SameImage(o.mask, one.mask));
        EXPECT_TRUE(SameImage(o.shown, one.shown));
    }
}

TEST(ZoomGestures, ItemsStepAndTellTheZoom)
{
    Form1 w;
    QTemporaryDir dir;
    ASSERT_TRUE(OpenPicture(w, dir, PatternPicture(24, 24)));
    auto* status = w.findChild<QLabel*>(QStringLiteral("zoomStatus"));
    ASSERT_NE(status, nullptr);
    // Finds actions by object name, so renaming one in the window means changing it here too.
    auto item = [&](const char* name) { return w.findChild<QAction*>(QString::fromLatin1(name)); };
    // The lists are compared in order, so swapping the two shortcuts fails as well. On keyboards
    // where plus is the shifted = key, the second one needs no Shift.
    EXPECT_EQ(item("viewZoomIn")->shortcuts(), (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl++")),
                                                                    QKeySequence(QStringLiteral("Ctrl+="))}));
    EXPECT_EQ(item("viewZoomOut")->shortcut(), QKeySequence(QStringLiteral("Ctrl+-")));
    EXPECT_EQ(item("viewZoomOne")->shortcut(), QKeySequence(QStringLiteral("Ctrl+0")));
    EXPECT_EQ(item("viewZoomFit")->shortcut(), QKeySequence(QStringLiteral("Ctrl+9")));
    // The number is the zero-based index in kZoomSteps: 3 is zoom one and 4 is zoom two. A new
    // step below one would shift these names.
    EXPECT_TRUE(item("viewZoomStep3")->isChecked());

    item("viewZoomIn")->trigger();
    EXPECT_EQ(w.Picture1->Zoom(), tk::Zoom::Times(2));
    EXPECT_EQ(w.PicMask->Zoom(), tk::Zoom::Times(2)) << "all panels alike";
    EXPECT_EQ(w.PicIcon->Zoom(), tk::Zoom::Times(1)) << "the thumbnail keeps its square";
    EXPECT_TRUE(item("viewZoomStep4")->isChecked());
    EXPECT_TRUE(status->text().contains(QStringLiteral("200")));
    // Leaving zoom one changes the arrangement to the grid; going back to one further down must
    // bring the designed one back.
    EXPECT_EQ(w.Layout()->Shown(), PanelLayout::Arrangement::Grid);

    item("viewZoomFit")->trigger(); // 24 x 24 fits at 16
    EXPECT_EQ(w.Picture1->Zoom(), tk::Zoom::Times(16));
    EXPECT_FALSE(item("viewZoomIn")->isEnabled());
    item("viewZoomOne")->trigger();
    EXPECT_EQ(w.Picture1->Zoom(), tk::Zoom::Times(1));
    EXPECT_EQ(w.Layout()->Shown(), PanelLayout::Arrangement::Designed);
    EXPECT_EQ(w.Picture1->Widget()->size(), QSize(24, 24));
    // One is at index 3, so three presses reach the first step. The two further ones show that the
    // zoom neither wraps round nor leaves the table.
    for (int i = 0; i < 5; ++i)
        item("viewZoomOut")->trigger();
    EXPECT_EQ(w.Picture1->Zoom(), tk::Zoom::Over(8)) << "stops at the smallest step";
    EXPECT_FALSE(item("viewZoomOut")->isEnabled());
}

TEST(ZoomGestures, CtrlWheelZoomsAboutThePointer)
{
    Form1 w;
    QTemporaryDir dir;
    ASSERT_TRUE(OpenPicture(w, dir, PatternPicture(600, 400)));
    w.resize(700, 500);
    w.show();
    QScrollArea* area = w.Layout()->Area();
    // Asks ToScreen anew at each call, so the pointer stays on the same picture pixel after the
    // zoom has changed. The pixel delta is left empty and only the angle delta carries the turn,
    // 120 being one notch.
    auto wheel = [&](QPoint picturePixel, int delta) {
        const QPointF at = QPointF(w.Picture1->ToScreen(picturePixel)) + QPointF(0.5, 0.5);
        QWheelEvent e(at, w.Picture1->Widget()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.Picture1->Widget(), &e);
    };
    // Measures in the viewport's coordinates, so that zoom and scroll position both count: a pixel
    // that stays under the pointer keeps this value.
    auto inView = [&](QPoint picturePixel) {
        return w.Picture1->Widget()->mapTo(area->viewport(), w.Picture1->ToScreen(picturePixel));
    };
    // At zoom two the picture is 1200 x 800, larger than the 700 x 500 window, so the scroll bars
    // have room for 300 and 200 and the view can move either way.
    w.findChild<QAction*>(QStringLiteral("viewZoomIn"))->trigger();
    area->horizontalScrollBar()->setValue(300);
    area->verticalScrollBar()->setValue(200);
    const QPoint pixel(300, 200);
    const QPoint before = inView(pixel);
    wheel(pixel, 240);
    EXPECT_EQ(w.Picture1->Zoom(), tk::Zoom::Times(4)) << "two notches, two steps";
    const QPoint after = inView(pixel);
    // Allows four screen pixels, the width of one picture pixel at zoom 4, because scroll bars
    // hold whole numbers.
    EXPECT_LE(std::abs(after.x() - before.x()), 4) << after.x() << " against " << before.x();
    EXPECT_LE(std::abs(after.y() - before.y()), 4) << after.y() << " against " << before.y();
    wheel(pixel, -60);
    EXPECT_EQ(w.Picture1->Zoom(), tk::Zoom::Times(4)) << "half a notch waits for the rest";
    // The second -60 completes the notch of -120, and only then does the zoom go down one step,
    // from 4 to 3.
    wheel(pixel, -60);
    EXPECT_EQ(w.Picture1->Zoom(), tk::Zoom::Times(3));
    // Without Ctrl the wheel scrolls as ever.
    QWheelEvent plain(QPointF(5, 5), w.Picture1->Widget()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.Picture1->Widget(), &plain);
    EXPECT_EQ(w.Picture1->Zoom(), tk::Zoom::Times(3));
}

TEST(ZoomGestures, TheLoupeReadsThePicturePixelUnderTheZoomedPointer)
{
    Form1 w;
    QTemporaryDir dir;
    ASSERT_TRUE(OpenPicture(w, dir, PatternPicture(40, 30)));
    w.show();
    w.Loupe()->show();
    for (const tk::Zoom z : {tk::Zoom::Times(8), tk::Zoom::Over(2)}) {
        ZoomTo(w, z);
        GestureDriver d(w.Picture1->Widget());
        d.Move(Over(w, {12, 8}));
        // No event loop runs in a test, so it is turned by hand; several passes let work queued
        // during one pass run in the next.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(w.Loupe()->ProbeLines().startsWith(QStringLiteral("Picture1  x 12, y 8")))
            << w.Loupe()->ProbeLines().toStdString();
    }
}
