// SPDX-License-Identifier: MIT
// Marking, lifting, dragging and dropping, driven by real mouse events on
// Picture1 and checked against a model of image and mask.
#include "gesturedriver.h"
#include "support/panels.h"
#include "toolkit/panel.h"

// The harness builds one program per test_*.cpp; the driver comes along.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>

using namespace gesturetest;
using testsupport::Kept;
using tk::MousePointer;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Corners are x1, y1, x2, y2 with the second pair just past the last pixel: 22 - 10 = 12 columns
// and 18 - 8 = 10 rows.
const Corners kBlock{10, 8, 22, 18}; // a 12 x 10 selection inside the 40 x 30 picture
const QPointF kGrab{12, 10};         // (2, 2) into it

// The steps leave the block marked but not yet lifted: the picture keeps its pixels until a press
// grabs the selection. The mouse ends on the corner (22, 18), with no move since the release, so a
// test that wants to grab moves to kGrab first.
std::vector<Step> MarkBlock()
{
    return {Down(kBlock.x1, kBlock.y1), To(kBlock.x2, kBlock.y2), Up()};
}

} // namespace

// ---------------------------------------------------------------- marking

TEST(Marking, EveryDirectionAndEdgeGivesTheOrderedClippedSelection)
{
    // While the button is held the corners stand as pressed and moved, so x1 may be greater than
    // x2. The release puts them in order and clips them to the 40 x 30 picture, which is why a
    // case gives two sets.
    struct Case {
        const char* name;
        Qt::MouseButton button;
        QPointF from, to;
        Corners rubberBand; // while the button is held
        Corners marked;     // after the release
    };
    // Positions are rounded half to even: 4.5, 3.5, 20.5 and 15.5 become 4, 4, 20 and 16. They are
    // also held to 16 bits, so 1e9 becomes 32767. A marking from (1e9, 5) to (20, 25) is therefore
    // 32767, 5, 20, 25 while held, and ordered and clipped it is 20, 5, 40, 25.
    const std::vector<Case> cases = {
        {"down and right", Qt::LeftButton, {5, 4}, {20, 15}, {5, 4, 20, 15}, {5, 4, 20, 15}},
        {"down and left", Qt::LeftButton, {20, 4}, {5, 15}, {20, 4, 5, 15}, {5, 4, 20, 15}},
        {"up and right", Qt::LeftButton, {5, 15}, {20, 4}, {5, 15, 20, 4}, {5, 4, 20, 15}},
        {"up and left", Qt::LeftButton, {20, 15}, {5, 4}, {20, 15, 5, 4}, {5, 4, 20, 15}},
        {"right button, up and left", Qt::RightButton, {20, 15}, {5, 4}, {20, 15, 5, 4}, {5, 4, 20, 15}},
        {"halves to even", Qt::LeftButton, {4.5, 3.5}, {20.5, 15.5}, {4, 4, 20, 16}, {4, 4, 20, 16}},
        {"past the right and bottom edges",
         Qt::LeftButton,
         {30, 20},
         {55, 47},
         {30, 20, 55, 47},
         {30, 20, 40, 30}},
        {"past the left and top edges", Qt::RightButton, {10, 8}, {-7, -3}, {10, 8, -7, -3}, {0, 0, 10, 8}},
        {"far outside to far outside",
         Qt::LeftButton,
         {-1e9, -1e9},
         {1e9, 1e9},
         {-32768, -32768, 32767, 32767},
         {0, 0, 40, 30}},
        {"from far outside in", Qt::LeftButton, {1e9, 5}, {20, 25}, {32767, 5, 20, 25}, {20, 5, 40, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        ASSERT_TRUE(s.Start());
        const QImage composite = Composite(s.original);

        Play(s.d, {Down(c.button, c.from.x(), c.from.y()), To(c.to.x(), c.to.y())});
        EXPECT_TRUE(CornersAre(s.w.State(), c.rubberBand));
        EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), Framed(composite, c.rubberBand)));

        s.d.Release(c.button);
        const SelectionState& st = s.w.State();
        EXPECT_TRUE(CornersAre(st, c.marked));
        // Marked, Lifted and Dragging are -1 for yes and 0 for no, while FrameShown is 1 for yes.
        EXPECT_EQ(st.Marked, -1);
        EXPECT_EQ(st.Lifted, 0);
        EXPECT_EQ(st.Dragging, 0);
        EXPECT_EQ(st.FrameShown, 1);
        // The floating pair is the block of image and mask, nothing from outside.
        const Rasters expected = BlockOf(s.original, BlockRect(c.marked));
        EXPECT_TRUE(SameImage(Kept(*s.w.PicScaleImage), expected.image));
        EXPECT_TRUE(SameImage(Kept(*s.w.PicScaleMask), expected.mask));
        // The frame sits exactly on the ordered rectangle.
        EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), Framed(composite, c.marked)));
        EXPECT_TRUE(SameImage(Kept(*s.w.PicImage), s.original.image));
        EXPECT_TRUE(SameImage(Kept(*s.w.PicMask), s.original.mask));
        // The view shows the selection over its own background.
        const QImage viewBack = testsupport::MakeImage(expected.mask.width(), expected.mask.height(),
                                                       [&](int, int) { return s.w.Picture2->BackColor(); });
        EXPECT_TRUE(SameImage(Kept(*s.w.Picture2), Overlay(viewBack, expected, {0, 0})));
        // A marking leaves the drawing bracket open.
        EXPECT_EQ(BracketPanels(s.w), std::vector<bool>(7, true));
    }
}

// A rectangle counts as empty by what is left inside the picture: from x = 45 to 60 both edges
// clip to 40, and from y = -20 to -3 both clip to 0, so no width or height remains. The tool stays
// on until the next press, which ends it without marking.
TEST(Marking, AnEmptyRectangleMarksNothingAndTheNextPressSwitchesTheToolOff)
{
    struct Case {
        const char* name;
        QPointF from, to;
    };
    const std::vector<Case> cases = {
        {"a click", {10, 10}, {10, 10}},
        {"a vertical line", {10, 5}, {10, 20}},
        {"a horizontal line", {5, 10}, {25, 10}},
        {"wholly past the right edge", {45, 5}, {60, 20}},
        {"wholly above the picture", {5, -20}, {20, -3}},
        {"wholly far outside", {-1e9, 5}, {-50, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        ASSERT_TRUE(s.Start());
        const QImage composite = Composite(s.original);
        const QImage floatingBefore = Kept(*s.w.PicScaleImage);

        s.d.Press(Qt::LeftButton, c.from);
        if (c.to != c.from)
            s.d.Move(c.to);
        s.d.Release(Qt::LeftButton);
        EXPECT_EQ(s.w.State().Marked, 0);
        // FrameShown is 1 although nothing is marked, so it must not be read as a sign that a
        // selection exists.
        EXPECT_EQ(s.w.State().FrameShown, 1);
        EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), composite)) << "the dot or line must be gone";
        EXPECT_TRUE(SameImage(Kept(*s.w.PicScaleImage), floatingBefore)) << "nothing is extracted";

        Play(s.d, {To(30, 20), Down(30, 20)});
        EXPECT_EQ(s.w.State().Tool, 0);
        EXPECT_EQ(s.w.Picture1->MousePointer(), MousePointer::Arrow);
        EXPECT_EQ(s.w.State().FrameShown, 0);
        EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), composite));
        s.d.Release(Qt::LeftButton);

        // With the tool off a press marks nothing.
        Play(s.d, {Down(3, 3), To(15, 15), Up()});
        EXPECT_EQ(s.w.State().Marked, 0);
        EXPECT_EQ(s.w.State().FrameShown, 0);
        EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), composite));
    }
}

// ---------------------------------------------------------------- the frame

TEST(Frame, ShowsOnPicture1ButNotInItsBackgroundPictureNorTheThumbnail)
{
    // Kept gives what the panel shows, drawing included, while Picture() is the background beneath
    // it. Comparing both tells a frame drawn on top from one burnt into the picture.
    Session s;
    ASSERT_TRUE(s.Start());
    const QImage composite = Composite(s.original);
    const QImage thumbnail = Kept(*s.w.PicIcon);

    Play(s.d, MarkBlock());
    EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), Framed(composite, kBlock)));
    EXPECT_TRUE(SameImage(s.w.Picture1->Picture().image(), composite));
    EXPECT_TRUE(SameImage(Kept(*s.w.PicIcon), thumbnail));

    // After a drag the frame goes round the selection at its new place, again
    // on the drawing only.
    Play(s.d, {To(kGrab.x(), kGrab.y()), Down(kGrab.x(), kGrab.y()), To(kGrab.x() + 6, kGrab.y() + 4), Up()});
    // The drag moved the mouse by (6, 4), so the block goes from (10, 8) to (16, 12) and ends at
    // (28, 22). The expected view is the picture with its hole first and the selection over it,
    // since the old and the new place overlap.
    Rasters holed = s.original;
    CutHole(holed, BlockRect(kBlock));
    const Rasters sel = BlockOf(s.original, BlockRect(kBlock));
    const QImage dragged = Overlay(Composite(holed), sel, {16, 12});
    EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), Framed(dragged, {16, 12, 28, 22})));
    EXPECT_TRUE(SameImage(s.w.Picture1->Picture().image(), dragged));
}

// ---------------------------------------------------------------- lift and drop

TEST(Lift, LeavesATransparentHoleThatShowsWhite)
{
    Session s;
    ASSERT_TRUE(s.Start());
    Play(s.d, MarkBlock());
    s.d.Move(kGrab);
    EXPECT_EQ(s.w.Picture1->MousePointer(), MousePointer::SizeAll);
    s.d.Press(Qt::LeftButton, kGrab);

    const SelectionState& st = s.w.State();
    // Lifting hands the selection over from Marked to Lifted, so code that asks whether a
    // selection exists has to look at both.
    EXPECT_EQ(st.Lifted, -1);
    EXPECT_EQ(st.Marked, 0);
    EXPECT_EQ(st.Dragging, -1);
    Rasters holed = s.original;
    CutHole(holed, BlockRect(kBlock));
    EXPECT_TRUE(SameImage(Kept(*s.w.PicImage), holed.image)) << "black in the hole";
    EXPECT_TRUE(SameImage(Kept(*s.w.PicMask), holed.mask)) << "white in the hole";
    // Picture1Copy is the picture without the floating selection. A move can be drawn from it
    // anew, so that the selection leaves no trail.
    EXPECT_TRUE(SameImage(Kept(*s.w.Picture1Copy), Composite(holed)));
    // At the grab the selection is drawn where it was: nothing changes yet.
    EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), Composite(s.original)));

    s.d.Move({kGrab.x() + 20, kGrab.y() + 12});
    // The move by (20, 12) puts the block at (30, 20) to (42, 30), so its last two columns fall
    // past the right edge at 40 and are not drawn.
    const QImage shown = Kept(*s.w.Picture1);
    EXPECT_TRUE(SameImage(shown, Overlay(Composite(holed), BlockOf(s.original, BlockRect(kBlock)), {30, 20})));
    // The hole's first pixel, its last one (the corner (22, 18) is just outside) and one from the
    // middle. The block, now starting at x = 30, covers none of them.
    for (const QPoint p : {QPoint(10, 8), QPoint(21, 17), QPoint(15, 12)})
        EXPECT_EQ(testsupport::ColorAt(shown, p.x(), p.y()), tk::kWhite) << p.x() << ", " << p.y();
}

// A lift cuts pixels out and a drop stamps them back, so a drop at the old place must restore
// image, mask, view and copy exactly. The cases reach that place by different ways, and each is
// then dropped in both ways.
TEST(Drop, WithoutMovingPutsEveryPixelBack)
{
    struct Case {
        const char* name;
        std::vector<Step> steps; // after the marking; they end with the selection at its old place
    };
    const double gx = kGrab.x(), gy = kGrab.y();
    // Positions far outside and at infinity are held to 16 bits, yet the way back to (12, 10) must
    // still end with the corner at exactly (10, 8). In the two drags the extra move to (30, 20)
    // after the release matters: without it the next press would drop the block instead of
    // grabbing it.
    const std::vector<Case> cases = {
        {"grab and let go", {To(gx, gy), Down(gx, gy), Up()}},
        {"right button", {To(gx, gy), Down(Qt::RightButton, gx, gy), Up(Qt::RightButton)}},
        {"there and back", {To(gx, gy), Down(gx, gy), To(30, 25), To(3, 2), To(gx, gy), Up()}},
        {"far outside and back",
         {To(gx, gy), Down(gx, gy), To(1e9, -1e9), To(-FLT_MAX, FLT_MAX), To(kInf, -kInf), To(gx, gy), Up()}},
        {"two drags", {To(gx, gy), Down(gx, gy), To(30, 20), Up(), To(30, 20), Down(30, 20), To(gx, gy), Up()}},
    };
    // After a drag, a press with no move before it drops the selection even when the mouse is over
    // it. After a move, a press outside drops it, while one over it would start a new drag. Both
    // ways of dropping must end the same.
    enum class DropBy { PressWithoutMove, PressOutsideAfterMove };
    for (const Case& c : cases) {
        for (const DropBy by : {DropBy::PressWithoutMove, DropBy::PressOutsideAfterMove}) {
            SCOPED_TRACE(std::string(c.name) +
                         (by == DropBy::PressWithoutMove ? ", press at once" : ", press outside"));
            Session s;
            ASSERT_TRUE(s.Start());
            const QImage before = Kept(*s.w.Picture1);
            Play(s.d, MarkBlock());
            Play(s.d, c.steps);
            ASSERT_TRUE(CornersAre(s.w.State(), kBlock));
            ASSERT_EQ(s.w.State().Lifted, -1);
            if (by == DropBy::PressOutsideAfterMove)
                s.d.Move({35, 3});
            Play(s.d, {Down(s.d.Position().x(), s.d.Position().y()), Up()});

            EXPECT_EQ(s.w.State().Lifted, 0);
            EXPECT_EQ(s.w.State().Tool, 0);
            EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), before));
            EXPECT_TRUE(SameImage(Kept(*s.w.PicImage), s.original.image));
            EXPECT_TRUE(SameImage(Kept(*s.w.PicMask), s.original.mask));
            EXPECT_TRUE(SameImage(Kept(*s.w.Picture1Copy), before));
        }
    }
}

// The dropped selection is written through its own mask and cut off at the picture's edges.
// Dropped wholly outside it is lost, and only the hole stays.
TEST(Drop, ElsewhereCoversOnlyWhereTheMaskIsBlackAndOnlyInsideThePicture)
{
    struct Case {
        const char* name;
        QPoint to;                // the selection's new top-left corner
        std::vector<QPointF> via; // mouse positions on the way
    };
    const std::vector<Case> cases = {
        {"overlapping its old place", {16, 12}, {}},
        {"clear of its old place", {26, 18}, {{5, 25}}},
        {"partly past the left and top edges", {-5, -4}, {}},
        {"partly past the right and bottom edges", {34, 24}, {}},
        {"wholly outside", {50, 8}, {}},
        {"back in after far outside", {3, 15}, {{1e9, 1e9}, {-1e9, 5}}},
    };
    enum class DropBy { PressWithoutMove, PressOutsideAfterMove };
    for (const Case& c : cases) {
        for (const DropBy by : {DropBy::PressWithoutMove, DropBy::PressOutsideAfterMove}) {
            SCOPED_TRACE(std::string(c.name) +
                         (by == DropBy::PressWithoutMove ? ", press at once" : ", press outside"));
            Session s;
            ASSERT_TRUE(s.Start());
            const Rasters sel = BlockOf(s.original, BlockRect(kBlock));
            Rasters holed = s.original;
            CutHole(holed, BlockRect(kBlock));
            // The state keeps the full rectangle even outside the picture: a corner at (-5, -4)
            // gives -5, -4, 7, 6, and only the drawing is clipped.
            const Corners moved{c.to.x(), c.to.y(), c.to.x() + 12, c.to.y() + 10};
            // Turns the wanted corner into the mouse position that leads to it. For (16, 12) the
            // shift from (10, 8) is (6, 4), so the mouse goes from the grab at (12, 10) to (18,
            // 14).
            const QPointF mouse = kGrab + QPointF(c.to - QPoint(kBlock.x1, kBlock.y1));

            Play(s.d, MarkBlock());
            Play(s.d, {To(kGrab.x(), kGrab.y()), Down(kGrab.x(), kGrab.y())});
            for (const QPointF& p : c.via)
                s.d.Move(p);
            s.d.Move(mouse);
            EXPECT_TRUE(CornersAre(s.w.State(), moved));
            EXPECT_EQ(s.w.State().SelW, 12);
            EXPECT_EQ(s.w.State().SelH, 10);
            const QImage dragged = Overlay(Composite(holed), sel, c.to);
            EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), dragged)) << "only the part inside is drawn";
            EXPECT_TRUE(SameImage(Kept(*s.w.Picture1Copy), Composite(holed)));

            s.d.Release(Qt::LeftButton);
            EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), Framed(dragged, moved)));
            EXPECT_EQ(s.w.Picture1->MousePointer(), MousePointer::Arrow);

            if (by == DropBy::PressOutsideAfterMove) {
                // Finds one of four points near the picture's corners that is off the moved block,
                // counting the block's right and bottom bounds as inside. For the block at -5, -4,
                // 7, 6 the point (1, 1) is inside, so (38, 28) is taken. A 12 x 10 block cannot
                // cover them all.
                QPointF outside;
                for (const QPointF p : {QPointF(1, 1), QPointF(38, 28), QPointF(1, 28), QPointF(38, 1)})
                    if (p.x() < moved.x1 || p.x() > moved.x2 || p.y() < moved.y1 || p.y() > moved.y2) {
                        outside = p;
                        break;
                    }
                s.d.Move(outside);
                EXPECT_EQ(s.w.Picture1->MousePointer(), MousePointer::Cross);
            }
            Play(s.d, {Down(s.d.Position().x(), s.d.Position().y()), Up()});

            Rasters expected = holed;
            Stamp(expected, sel, c.to);
            EXPECT_TRUE(SameImage(Kept(*s.w.PicImage), expected.image));
            EXPECT_TRUE(SameImage(Kept(*s.w.PicMask), expected.mask));
            EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), Composite(expected)));
            EXPECT_TRUE(SameImage(Kept(*s.w.Picture1Copy), Composite(expected)));
            EXPECT_EQ(s.w.State().Tool, 0);
            EXPECT_EQ(s.w.State().Lifted, 0);
            EXPECT_EQ(s.w.State().FrameShown, 0);
        }
    }
}

// ---------------------------------------------------------------- the pointer after a drag

TEST(PointerAfterDrag, IsTheArrowUntilTheNextMove)
{
    // Grabbed at (12, 10) and let go at (20, 15), the block moves by (8, 5) from (10, 8) to (18,
    // 13) and ends at (30, 23).
    Session s;
    ASSERT_TRUE(s.Start());
    Play(s.d, MarkBlock());
    Play(s.d, {To(kGrab.x(), kGrab.y()), Down(kGrab.x(), kGrab.y()), To(20, 15), Up()});
    EXPECT_EQ(s.w.Picture1->MousePointer(), MousePointer::Arrow);
    s.d.Move({20, 15});
    EXPECT_EQ(s.w.Picture1->MousePointer(), MousePointer::SizeAll);
    s.d.Move({35, 2});
    EXPECT_EQ(s.w.Picture1->MousePointer(), MousePointer::Cross);
    // Inclusive bounds on all four sides: (18, 13)-(30, 23).
    s.d.Move({30, 23});
    // (30, 23) is one past the last pixel in both directions and still counts as over the
    // selection, whereas the block's own pixels stop at 29 and 22.
    EXPECT_EQ(s.w.Picture1->MousePointer(), MousePointer::SizeAll);
    s.d.Move({31, 23});
    EXPECT_EQ(s.w.Picture1->MousePointer(), MousePointer::Cross);
}

// Where the press lands does not matter here. The drag has left the arrow as pointer and no move
// has changed it, so a press at (22, 16), inside the block at (18, 13) to (30, 23), drops it just
// as one at (2, 2) does.
TEST(PointerAfterDrag, APressBeforeAnyMoveDropsTheSelectionEvenOverIt)
{
    const std::vector<std::pair<const char*, QPointF>> presses = {
        {"over the selection", {22, 16}},
        {"outside it", {2, 2}},
    };
    for (const auto& [name, at] : presses) {
        SCOPED_TRACE(name);
        Session s;
        ASSERT_TRUE(s.Start());
        Play(s.d, MarkBlock());
        Play(s.d, {To(kGrab.x(), kGrab.y()), Down(kGrab.x(), kGrab.y()), To(20, 15), Up()});
        // The press arrives with no move before it.
        s.d.Press(Qt::LeftButton, at);

        Rasters expected = s.original;
        CutHole(expected, BlockRect(kBlock));
        Stamp(expected, BlockOf(s.original, BlockRect(kBlock)), {18, 13});
        EXPECT_EQ(s.w.State().Tool, 0);
        EXPECT_EQ(s.w.State().Lifted, 0);
        EXPECT_EQ(s.w.State().Dragging, 0);
        EXPECT_EQ(s.w.Picture1->MousePointer(), MousePointer::Arrow);
        // The drop is complete at the press: AutoRedraw is off and the pixels are in place before
        // the button comes up.
        EXPECT_FALSE(s.w.Picture1->AutoRedraw());
        EXPECT_TRUE(SameImage(Kept(*s.w.PicImage), expected.image));
        EXPECT_TRUE(SameImage(Kept(*s.w.PicMask), expected.mask));
        EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), Composite(expected)));
        s.d.Release(Qt::LeftButton);
    }
}

// ---------------------------------------------------------------- buttons

TEST(Buttons, MovesWithBothButtonsHeldAreIgnored)
{
    // While both buttons are down, the moves to (30, 20) and (3, 25) leave the corner at (12, 10).
    // Once the right one is up, the left button's marking goes on with the next move.
    Session s;
    ASSERT_TRUE(s.Start());
    Play(s.d, {Down(5, 4), To(12, 10)});
    const QImage band = Kept(*s.w.Picture1);
    s.d.Press(Qt::RightButton, {12, 10});
    s.d.Move({30, 20});
    s.d.Move({3, 25});
    EXPECT_TRUE(CornersAre(s.w.State(), {5, 4, 12, 10}));
    EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), band));
    s.d.Release(Qt::RightButton);
    Play(s.d, {To(20, 15), Up()});
    EXPECT_TRUE(CornersAre(s.w.State(), {5, 4, 20, 15}));
    EXPECT_EQ(s.w.State().Marked, -1);

    // The same during a drag: the selection stays where the last single-button
    // move put it.
    Play(s.d, {To(10, 8), Down(10, 8), To(14, 9)});
    // The marking is now 5, 4, 20, 15. Grabbed at (10, 8) and moved to (14, 9) it shifts by (4, 1)
    // to 9, 5, 24, 16, which is where it must stay.
    const QImage dragged = Kept(*s.w.Picture1);
    s.d.Press(Qt::RightButton, {14, 9});
    s.d.Move({30, 25});
    EXPECT_TRUE(CornersAre(s.w.State(), {9, 5, 24, 16}));
    EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), dragged));
    EXPECT_EQ(s.w.State().Dragging, -1);
}

// The middle button takes no part in marking or dragging, but its release still closes all seven
// panels of the bracket that the marking left open, without touching the selection.
TEST(Buttons, AMiddlePressDoesNothingButItsReleaseEndsTheDrawingBracket)
{
    Session s;
    ASSERT_TRUE(s.Start());
    Play(s.d, MarkBlock());
    ASSERT_EQ(BracketPanels(s.w), std::vector<bool>(7, true));
    // Over the selection and off it: neither grabs nor drops.
    for (const QPointF at : {kGrab, QPointF(35, 3)}) {
        s.d.Move(at);
        const std::vector<int> state = Fields(s.w.State());
        const QImage shown = Kept(*s.w.Picture1);
        s.d.Press(Qt::MiddleButton, at);
        EXPECT_EQ(Fields(s.w.State()), state);
        EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), shown));
        EXPECT_EQ(BracketPanels(s.w), std::vector<bool>(7, true));
        s.d.Release(Qt::MiddleButton);
        EXPECT_EQ(BracketPanels(s.w), std::vector<bool>(7, false));
        EXPECT_EQ(Fields(s.w.State()), state);
        EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), shown));
        // Open the bracket again for the second round.
        s.Menu(3);
        Play(s.d, {Down(kBlock.x1, kBlock.y1), To(kBlock.x2, kBlock.y2), Up()});
    }
}

// A second button pressed during a gesture changes nothing: the gesture ends
// exactly as it does without it.
TEST(Buttons, APressWhileAnotherButtonIsHeldAndItsReleaseAreIgnored)
{
    using enum Qt::MouseButton;
    struct Case {
        const char* name;
        bool marked; // start from kBlock marked
        std::vector<Step> with, without;
    };
    // A gesture belongs to the button that began it and ends with that button's release. In the
    // right marking, the right button's release ends it at (12, 10) while the left is still down,
    // so the later move to (20, 15) and the left release count for nothing. A left press while the
    // middle button is held does not begin anything either.
    const std::vector<Case> cases = {
        {"right during a left marking",
         false,
         {Down(LeftButton, 5, 4), To(12, 10), Down(RightButton, 12, 10), To(30, 20), Up(RightButton), To(20, 15),
          Up(LeftButton)},
         {Down(LeftButton, 5, 4), To(12, 10), To(20, 15), Up(LeftButton)}},
        {"left during a right marking, let go after it",
         false,
         {Down(RightButton, 5, 4), To(12, 10), Down(LeftButton, 12, 10), To(25, 18), Up(RightButton), To(20, 15),
          Up(LeftButton)},
         {Down(RightButton, 5, 4), To(12, 10), Up(RightButton)}},
        {"right during a left drag",
         true,
         {To(12, 10), Down(LeftButton, 12, 10), To(20, 15), Down(RightButton, 20, 15), To(35, 28), Up(RightButton),
          To(25, 20), Up(LeftButton)},
         {To(12, 10), Down(LeftButton, 12, 10), To(20, 15), To(25, 20), Up(LeftButton)}},
        {"left during a right drag, let go after it",
         true,
         {To(12, 10), Down(RightButton, 12, 10), To(20, 15), Down(LeftButton, 20, 15), Up(RightButton), To(30, 25),
          Up(LeftButton)},
         {To(12, 10), Down(RightButton, 12, 10), To(20, 15), Up(RightButton)}},
        {"right off the selection during a left press that drops it",
         true,
         {To(2, 2), Down(LeftButton, 2, 2), Down(RightButton, 2, 2), To(20, 15), Up(RightButton), Up(LeftButton)},
         {To(2, 2), Down(LeftButton, 2, 2), Up(LeftButton)}},
        {"middle during a left marking",
         false,
         {Down(LeftButton, 5, 4), To(12, 10), Down(MiddleButton, 12, 10), To(30, 20), Up(MiddleButton), To(20, 15),
          Up(LeftButton)},
         {Down(LeftButton, 5, 4), To(12, 10), To(20, 15), Up(LeftButton)}},
        {"left while the middle is held",
         true,
         {To(12, 10), Down(MiddleButton, 12, 10), Down(LeftButton, 12, 10), To(30, 20), Up(LeftButton),
          Up(MiddleButton)},
         {To(12, 10), Down(MiddleButton, 12, 10), Up(MiddleButton)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two whole sessions side by side: the expected result comes from the editor itself and
        // needs no model.
        Session with, without;
        ASSERT_TRUE(with.Start());
        ASSERT_TRUE(without.Start());
        if (c.marked) {
            Play(with.d, MarkBlock());
            Play(without.d, MarkBlock());
        }
        Play(with.d, c.with);
        Play(without.d, c.without);
        // Hovering brings the pointer and the mouse fields into step.
        with.d.Move({2, 28});
        without.d.Move({2, 28});
        EXPECT_EQ(Fields(with.w.State()), Fields(without.w.State()));
        EXPECT_EQ(BracketPanels(with.w), BracketPanels(without.w));
        EXPECT_EQ(with.w.Picture1->MousePointer(), without.w.Picture1->MousePointer());
        for (const auto panel : {&Form1::Picture1, &Form1::Picture1Copy, &Form1::PicImage, &Form1::PicMask,
                                 &Form1::PicScaleImage, &Form1::PicScaleMask, &Form1::Picture2})
            EXPECT_TRUE(SameImage(Kept(*(with.w.*panel)), Kept(*(without.w.*panel))))
                << (with.w.*panel)->Name().toStdString();
    }
}

// A move that reports a held button, or a release, with no press before it must not mark, grab,
// drop or end anything, whatever is selected at the time.
TEST(Buttons, HeldMovesAndReleasesThatNoPressBeganAreIgnored)
{
    struct Setup {
        const char* name;
        std::vector<Step> steps;
    };
    // The floating setup ends with one more move to (20, 15), so the pointer is no longer the
    // arrow that follows a drag, and a wrongly accepted event would meet a selection ready to be
    // grabbed.
    const std::vector<Setup> setups = {
        {"nothing selected", {}},
        {"marked", MarkBlock()},
        {"floating", {Down(10, 8), To(22, 18), Up(), To(12, 10), Down(12, 10), To(20, 15), Up(), To(20, 15)}},
    };
    enum class Sent { HeldMove, Release };
    struct Stray {
        const char* name;
        Sent sent;
        Qt::MouseButton button;
        QPointF at;
        void Send(GestureDriver& d) const
        {
            if (sent == Sent::HeldMove)
                d.MoveReporting(button, at);
            else
                d.Release(button, at);
        }
    };
    const std::vector<Stray> strays = {
        {"held move, left", Sent::HeldMove, Qt::LeftButton, {30, 20}},
        {"held move, right, inside", Sent::HeldMove, Qt::RightButton, {15, 12}},
        {"held move, far outside", Sent::HeldMove, Qt::LeftButton, {-1e9, 1e9}},
        {"release, left", Sent::Release, Qt::LeftButton, {30, 20}},
        {"release, right", Sent::Release, Qt::RightButton, {15, 12}},
        {"release, middle", Sent::Release, Qt::MiddleButton, {15, 12}},
    };
    for (const Setup& setup : setups) {
        for (const Stray& stray : strays) {
            SCOPED_TRACE(std::string(setup.name) + ", " + stray.name);
            Session s;
            ASSERT_TRUE(s.Start());
            Play(s.d, setup.steps);
            const std::vector<int> state = Fields(s.w.State());
            const std::vector<bool> bracket = BracketPanels(s.w);
            const MousePointer pointer = s.w.Picture1->MousePointer();
            const QImage shown = Kept(*s.w.Picture1);
            const Rasters panels = FromPanels(s.w);

            stray.Send(s.d);
            EXPECT_EQ(Fields(s.w.State()), state);
            // The bracket stays as it was even for the middle release: unlike in the test of the
            // middle button above, no middle press came before it.
            EXPECT_EQ(BracketPanels(s.w), bracket);
            EXPECT_EQ(s.w.Picture1->MousePointer(), pointer);
            EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), shown));
            EXPECT_TRUE(SameImage(Kept(*s.w.PicImage), panels.image));
            EXPECT_TRUE(SameImage(Kept(*s.w.PicMask), panels.mask));
        }
    }
}

// A lost release shows only in the next event, which no longer reports the button; the gesture
// must then end before that event is dealt with. The session with Up() at the same point gives the
// expected result.
TEST(Buttons, AReleaseLostElsewhereEndsTheGestureAtTheNextMoveOrPress)
{
    struct Case {
        const char* name;
        std::vector<Step> with, without;
    };
    // In the marking, the move to (25, 20) must not stretch the corner beyond (22, 18). In the
    // drag the block stays at (18, 13), where the mouse at (20, 15) had put it; taken as part of
    // the drag, the last move would bring it to (23, 18).
    const std::vector<Case> cases = {
        {"marking", {Down(10, 8), To(22, 18), Lost(), To(25, 20)}, {Down(10, 8), To(22, 18), Up(), To(25, 20)}},
        {"drag",
         {Down(10, 8), To(22, 18), Up(), To(12, 10), Down(12, 10), To(20, 15), Lost(), To(25, 20)},
         {Down(10, 8), To(22, 18), Up(), To(12, 10), Down(12, 10), To(20, 15), Up(), To(25, 20)}},
        // A press with no move between: the panel sees that the first
        // button is up, so the press is not taken for an overlapping one.
        {"press of another button",
         {Down(10, 8), To(22, 18), Lost(), Down(Qt::RightButton, 22, 18)},
         {Down(10, 8), To(22, 18), Up(), Down(Qt::RightButton, 22, 18)}},
        {"press of the same button",
         {Down(10, 8), To(22, 18), Lost(), Down(22, 18), To(30, 25)},
         {Down(10, 8), To(22, 18), Up(), Down(22, 18), To(30, 25)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session with, without;
        ASSERT_TRUE(with.Start());
        ASSERT_TRUE(without.Start());
        Play(with.d, c.with);
        Play(without.d, c.without);
        EXPECT_EQ(Fields(with.w.State()), Fields(without.w.State()));
        EXPECT_EQ(BracketPanels(with.w), BracketPanels(without.w));
        EXPECT_TRUE(SameImage(Kept(*with.w.Picture1), Kept(*without.w.Picture1)));
        EXPECT_TRUE(SameImage(Kept(*with.w.PicImage), Kept(*without.w.PicImage)));
        // The release that finally arrives has nothing left to end.
        const std::vector<int> state = Fields(with.w.State());
        with.d.Release(Qt::LeftButton);
        EXPECT_EQ(Fields(with.w.State()), state);
    }
}

// ---------------------------------------------------------------- 16-bit positions

TEST(Extremes, PositionsAreHeldWithin16BitsAndNoGestureOverflows)
{
    struct Value {
        double v;
        int held, heldNegated; // v and -v as 16-bit positions
    };
    // The same limits and rounding as for a marking: 32767.5 is held at 32767, 32766.5 goes to the
    // even 32766, and -32768.5 to -32768. The range is not symmetric, so 40000 and -40000 give
    // 32767 and -32768.
    const std::vector<Value> values = {
        {1e9, 32767, -32768},      {-1e9, -32768, 32767},     {40000, 32767, -32768},   {-40000, -32768, 32767},
        {32767.5, 32767, -32768},  {-32768.5, -32768, 32767}, {32766.5, 32766, -32766}, {FLT_MAX, 32767, -32768},
        {-FLT_MAX, -32768, 32767}, {kInf, 32767, -32768},     {-kInf, -32768, 32767},
    };
    for (const auto [v, held, heldNegated] : values) {
        SCOPED_TRACE(v);
        Session s;
        ASSERT_TRUE(s.Start());
        Tracker t(s);

        t.Move({v, -v});
        EXPECT_EQ(s.w.State().MouseX, held);
        EXPECT_EQ(s.w.State().MouseY, heldNegated);
        EXPECT_EQ(s.w.Picture1->MousePointer(), MousePointer::Cross);

        // A marking out to the extreme, clipped at the release.
        t.Press(Qt::LeftButton, {10, 8});
        t.Move({v, v});
        EXPECT_EQ(s.w.State().X2, held);
        EXPECT_EQ(s.w.State().Y2, held);
        EXPECT_TRUE(Invariants(s.w, t.Marking()));
        t.Release(Qt::LeftButton);
        // From (10, 8) outwards: a positive extreme clips at the right and bottom edges, a
        // negative one turns the corners round and clips at 0.
        const Corners marked = held > 0 ? Corners{10, 8, 40, 30} : Corners{0, 0, 10, 8};
        EXPECT_TRUE(CornersAre(s.w.State(), marked));
        EXPECT_TRUE(Invariants(s.w, t.Marking()));

        // A drag out to the extreme and back keeps the selection whole.
        const QPointF grab(marked.x1 + 2, marked.y1 + 2);
        t.Move(grab);
        t.Press(Qt::LeftButton, grab);
        t.Move({v, v});
        // The two corners have to move together. If each were held to 16 bits by itself, a block
        // pushed against the limit would shrink, and its size would no longer fit the pixels that
        // were lifted.
        EXPECT_EQ(s.w.State().X2 - s.w.State().X1, marked.x2 - marked.x1);
        EXPECT_EQ(s.w.State().Y2 - s.w.State().Y1, marked.y2 - marked.y1);
        t.Move({-v, v});
        EXPECT_EQ(s.w.State().X2 - s.w.State().X1, marked.x2 - marked.x1);
        EXPECT_EQ(s.w.State().Y2 - s.w.State().Y1, marked.y2 - marked.y1);
        t.Move(grab);
        // Back at the grab the corners must be exact, so nothing lost at the limits may add up
        // over the moves.
        EXPECT_TRUE(CornersAre(s.w.State(), marked));
        t.Release(Qt::LeftButton);
        EXPECT_TRUE(Invariants(s.w, t.Marking()));

        // A grab whose press lands at the extreme, far from the last move.
        t.Move(grab);
        // The move over the block makes this press a grab although the press itself lands
        // elsewhere, so the distance from mouse to corner is extreme from the start. No exact
        // corners are expected here, only that the invariants hold.
        t.Press(Qt::LeftButton, {v, -v});
        t.Move({20, 15});
        t.Move({-v, v});
        t.Release(Qt::LeftButton);
        EXPECT_TRUE(Invariants(s.w, t.Marking()));
        // And the drop wherever that left it.
        t.Press(Qt::RightButton, {v, v});
        t.Release(Qt::RightButton);
        EXPECT_EQ(s.w.State().Tool, 0);
        EXPECT_EQ(s.w.State().Lifted, 0);
        EXPECT_TRUE(Invariants(s.w, t.Marking()));
    }
}

// ---------------------------------------------------------------- invariants

TEST(Invariants, HoldAfterEveryStepOfALongRandomSequence)
{
    // The tool is off at first, so moves and presses before the first Markieren or Alles Markieren
    // are tried as well.
    Session s(37, 29);
    ASSERT_TRUE(s.Start(Session::Tool::Off));
    Tracker t(s);
    // A fixed seed repeats the same run with the same standard library; with another one the
    // distributions may give other numbers.
    std::mt19937 rng(20240611);
    auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; };
    auto inRange = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    const double W = s.w.Picture1->ScaleWidth(), H = s.w.Picture1->ScaleHeight();
    // The index drawn for this table runs from 0 to 7, so its bound must change with the table's
    // length.
    const double far[] = {1e9, -1e9, 40000, -40000, 32767.5, -32768.5, FLT_MAX, -FLT_MAX};
    // Picks a mouse position by the present state. With a selection, 25 draws in 100 land on it;
    // those up to 70 fall inside the picture, those up to 92 may lie up to 15 outside it, and the
    // last 8 mix extremes with ordinary values, for each axis by itself.
    auto position = [&]() -> QPointF {
        const SelectionState& st = s.w.State();
        const int pick = std::uniform_int_distribution<int>(0, 99)(rng);
        // Half of the values become whole numbers; 30 in 100 of the rest, thus 15 in 100 overall,
        // land on a half to hit the rounding ties; the other 35 stay as drawn.
        auto snap = [&](double v) { return chance(50) ? std::round(v) : chance(30) ? std::floor(v) + 0.5 : v; };
        // X2 + 0.49 still rounds to X2, so the inclusive right and bottom bounds are hit too. The
        // distribution needs a lower bound not above the upper one, which holds as long as a
        // marked or lifted selection keeps its corners in order.
        if (pick < 25 && (st.Marked != 0 || st.Lifted != 0))
            return {snap(inRange(st.X1, st.X2 + 0.49)), snap(inRange(st.Y1, st.Y2 + 0.49))};
        if (pick < 70)
            return {snap(inRange(0, W)), snap(inRange(0, H))};
        if (pick < 92)
            return {snap(inRange(-15, W + 15)), snap(inRange(-15, H + 15))};
        auto any = [&] {
            return chance(50) ? far[std::uniform_int_distribution<int>(0, 7)(rng)] : inRange(-20, W + 20);
        };
        return {any(), any()};
    };
    const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
    auto someButton = [&] {
        const int r = std::uniform_int_distribution<int>(0, 9)(rng);
        return buttons[r < 5 ? 0 : r < 8 ? 1 : 2];
    };

    std::string last;
    std::vector<std::string> history;
    for (int step = 0; step < 4000; ++step) {
        // Shares in 100: 45 moves, 17 presses, 20 releases, 3 losses of releases, 3 stray moves, 6
        // Markieren and 6 Alles Markieren.
        const int r = std::uniform_int_distribution<int>(0, 99)(rng);
        // Drawn at every step, also where the step does not use it. In the log, the position
        // beside a release, a lost release or a menu step is therefore not where the mouse was.
        const QPointF p = position();
        if (r < 45) {
            t.Move(p);
            last = "move";
        } else if (r < 62) {
            const Qt::MouseButton b = someButton();
            t.Press(b, p);
            last = "press " + std::to_string(int(b));
        } else if (r < 82) {
            // Mostly a held button; now and then one that is not held.
            Qt::MouseButton b = someButton();
            // With several buttons held the loop may choose more than once, and the last choice
            // counts.
            for (const Qt::MouseButton h : buttons)
                if ((s.d.Held() & h) && chance(85))
                    b = h;
            t.Release(b);
            last = "release " + std::to_string(int(b));
        } else if (r < 85) {
            for (const Qt::MouseButton h : buttons)
                if (s.d.Held() & h)
                    t.LoseRelease(h);
            last = "lost releases";
        } else if (r < 88) {
            // The buttons really held are added, so this differs from a plain move only by a
            // button that was not pressed. If the drawn one is held already, nothing differs.
            t.StrayMove(Qt::MouseButtons(someButton()) | s.d.Held(), p);
            last = "stray move";
        } else if (r < 94) {
            t.Menu(1);
            last = "Markieren";
        } else {
            t.Menu(3);
            last = "Alles Markieren";
        }
        std::ostringstream line;
        line << step << ": " << last << " at (" << p.x() << ", " << p.y() << ") -> state";
        for (const int f : Fields(s.w.State()))
            line << ' ' << f;
        history.push_back(line.str());
        // Checked after every step, so a failure points at the step that broke a rule and not at a
        // later result of it.
        const testing::AssertionResult ok = Invariants(s.w, t.Marking());
        if (!ok) {
            std::string recent;
            // size() is unsigned, so taking 12 from a shorter history would wrap round; such a
            // history is printed from 0 instead.
            for (std::size_t i = history.size() > 12 ? history.size() - 12 : 0; i < history.size(); ++i)
                recent += history[i] + "\n";
            FAIL() << ok.message() << "\nthe last steps (state fields in declaration order):\n" << recent;
        }
        // A selection dragged or dropped past the edge must not make the panels grow. W and H were
        // read once at the start, so the positions drawn also rely on a fixed size.
        ASSERT_EQ(s.w.Picture1->Width(), 37);
        ASSERT_EQ(s.w.PicImage->Width(), 37);
    }
}
