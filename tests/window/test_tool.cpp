// SPDX-License-Identifier: MIT
// "Markieren" and "Alles Markieren": choosing the mark tool, dropping what
// floats, and marking the whole picture.
#include "gesturedriver.h"
#include "support/panels.h"
#include "toolkit/panel.h"

// The harness builds one program per test_*.cpp; the driver comes along.

#include <gtest/gtest.h>

using namespace gesturetest;
using testsupport::Kept;
using tk::MousePointer;

namespace {

// Drives windows through menu commands and scripted mouse steps, then compares their selection
// state and panels with rasters worked out beside them. A script first marks a block and may then
// append a drag, which needs the block still marked. The expected rasters start from the opened
// picture; for a lifted block the pixels are copied, the hole is cut and the copy is stamped where
// the block landed. The last test instead takes a second window, given the same gesture in the
// usual order, as its reference. The two constants are the numbers handed to Session::Menu.
constexpr int kMarkieren = 1;
constexpr int kAllesMarkieren = 3;

// The second corner is exclusive: 10 to 22 and 8 to 18 make a block 12 wide and 10 high.
const Corners kBlock{10, 8, 22, 18};

std::vector<Step> MarkBlock()
{
    return {Down(kBlock.x1, kBlock.y1), To(kBlock.x2, kBlock.y2), Up()};
}

// Lifts kBlock at (12, 10) and lets it go `dx`, `dy` away.
std::vector<Step> DragBlock(int dx, int dy)
{
    // The grab point must lie inside kBlock, here 2 pixels in from its corner. The move before the
    // press matters, since a press straight after marking need not grab. With (16, 10) the pointer
    // ends at (28, 20) and the block's corner at (26, 18).
    return {To(12, 10), Down(12, 10), To(12 + dx, 10 + dy), Up()};
}

QImage ViewOf(const Form1& w, const Rasters& selection)
{
    // Fills an image of the selection's size with Picture2's own background colour, so the
    // expected view follows the panel instead of a fixed colour.
    const QImage back = testsupport::MakeImage(selection.mask.width(), selection.mask.height(),
                                               [&](int, int) { return w.Picture2->BackColor(); });
    return Overlay(back, selection, {0, 0});
}

} // namespace

TEST(SelectAll, MarksTheWholePicture)
{
    // The command has to reach the same end state whether the tool was off or already on.
    for (const Session::Tool tool : {Session::Tool::Off, Session::Tool::Mark}) {
        SCOPED_TRACE(tool == Session::Tool::Off ? "tool off" : "tool on");
        Session s(100, 80);
        ASSERT_TRUE(s.Start(tool));
        s.Menu(kAllesMarkieren);

        const SelectionState& st = s.w.State();
        EXPECT_TRUE(CornersAre(st, {0, 0, 100, 80}));
        // Marked, Lifted and Dragging hold -1 when set, while Tool and FrameShown hold 1, so these
        // checks compare exact values and not just nonzero.
        EXPECT_EQ(st.Marked, -1);
        EXPECT_EQ(st.Lifted, 0);
        EXPECT_EQ(st.Tool, 1);
        // FrameShown stays 0 although Picture1 does carry a frame, as checked below; it becomes 1
        // while a marking is being drawn.
        EXPECT_EQ(st.FrameShown, 0);
        EXPECT_EQ(s.w.Picture1->MousePointer(), MousePointer::Cross);
        EXPECT_EQ(s.w.PicScaleImage->Width(), 100);
        EXPECT_EQ(s.w.PicScaleImage->Height(), 80);
        EXPECT_EQ(s.w.PicScaleMask->Width(), 100);
        EXPECT_EQ(s.w.PicScaleMask->Height(), 80);
        // Marking copies the pixels and cuts nothing, so the selection panels equal the untouched
        // original.
        EXPECT_TRUE(SameImage(Kept(*s.w.PicScaleImage), s.original.image));
        EXPECT_TRUE(SameImage(Kept(*s.w.PicScaleMask), s.original.mask));
        // Only the top and left edges of the frame fall inside the panel.
        EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), Framed(Composite(s.original), {0, 0, 100, 80})));
        EXPECT_TRUE(SameImage(Kept(*s.w.Picture2), ViewOf(s.w, s.original)));
        EXPECT_EQ(BracketPanels(s.w), std::vector<bool>(7, true));
    }
}

TEST(SelectAll, APressWithoutAMoveStartsANewMarkingAndAPressAfterAMoveGrabs)
{
    {
        SCOPED_TRACE("press without a move");
        Session s(100, 80);
        ASSERT_TRUE(s.Start(Session::Tool::Off));
        s.Menu(kAllesMarkieren);
        // The point lies inside the marked area, yet with no move since the command the press
        // discards that selection and begins an empty one at (30, 20).
        s.d.Press(Qt::LeftButton, {30, 20});
        const SelectionState& st = s.w.State();
        EXPECT_EQ(st.Marked, 0);
        EXPECT_EQ(st.Lifted, 0);
        EXPECT_EQ(st.Dragging, 0);
        EXPECT_EQ(st.Tool, 1);
        EXPECT_EQ(st.FrameShown, 1);
        EXPECT_TRUE(CornersAre(st, {30, 20, 30, 20}));
        EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), Framed(Composite(s.original), {30, 20, 30, 20})));
        Play(s.d, {To(60, 50), Up()});
        // st refers to the window's live state, so it shows the corners after the further steps
        // without being fetched again.
        EXPECT_TRUE(CornersAre(st, {30, 20, 60, 50}));
        EXPECT_EQ(st.Marked, -1);
    }
    {
        SCOPED_TRACE("press after a move");
        Session s(100, 80);
        ASSERT_TRUE(s.Start(Session::Tool::Off));
        s.Menu(kAllesMarkieren);
        // This move over the selection is what turns the next press into a grab; the changed
        // pointer shows that it took effect.
        s.d.Move({30, 20});
        EXPECT_EQ(s.w.Picture1->MousePointer(), MousePointer::SizeAll);
        s.d.Press(Qt::LeftButton, {30, 20});
        EXPECT_EQ(s.w.State().Lifted, -1);
        EXPECT_EQ(s.w.State().Dragging, -1);
        // Half of it past the right and bottom edges, then dropped.
        Play(s.d, {To(80, 60), Up(), Down(80, 60), Up()});
        // The grab at (30, 20) ends at (80, 60), a shift of (50, 40), so only a 50 by 40 part of
        // the 100 by 80 picture stays inside. The hole is cut before stamping, as the other order
        // would erase the stamped part too.
        Rasters expected = s.original;
        CutHole(expected, QRect(0, 0, 100, 80));
        Stamp(expected, s.original, {50, 40});
        EXPECT_TRUE(SameImage(Kept(*s.w.PicImage), expected.image));
        EXPECT_TRUE(SameImage(Kept(*s.w.PicMask), expected.mask));
        EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), Composite(expected)));
        // Dropping by a click leaves the tool off, whereas both menu commands end with Tool at 1.
        EXPECT_EQ(s.w.State().Tool, 0);
    }
}

// Both commands first drop whatever is marked or floats, where it is.
TEST(MenuCommands, DropTheSelectionFirst)
{
    // The landing point is used only for lifted cases; a block that is merely marked leaves the
    // expected picture unchanged.
    struct Case {
        const char* name;
        std::vector<Step> steps; // from the mark tool on the opened picture
        QPoint at;               // where the selection ends up
        bool lifted;
    };
    std::vector<Step> dragAway = MarkBlock();
    for (const Step& st : DragBlock(16, 10))
        dragAway.push_back(st);
    // A drag by (0, 0) still lifts the block, so this covers a floating selection lying exactly
    // over its own hole.
    std::vector<Step> grabOnly = MarkBlock();
    for (const Step& st : DragBlock(0, 0))
        grabOnly.push_back(st);
    // The corner goes from (10, 8) to (-4, 23). On the 40 by 30 picture the 12 by 10 block loses 4
    // columns at the left and 3 rows at the bottom, leaving 8 by 7 to be dropped.
    std::vector<Step> partlyOut = MarkBlock();
    for (const Step& st : DragBlock(-14, 15))
        partlyOut.push_back(st);
    const std::vector<Case> cases = {
        {"marked", MarkBlock(), {10, 8}, false},
        {"floating where it was cut", grabOnly, {10, 8}, true},
        {"floating elsewhere", dragAway, {26, 18}, true},
        {"floating partly past the edges", partlyOut, {-4, 23}, true},
    };
    for (const Case& c : cases) {
        Rasters expected = MaskedFrom(PatternPicture(40, 30));
        // Taken before the hole is cut, otherwise the stamp would put back the emptied pixels.
        const Rasters sel = BlockOf(expected, BlockRect(kBlock));
        if (c.lifted) {
            CutHole(expected, BlockRect(kBlock));
            Stamp(expected, sel, c.at);
        }
        {
            SCOPED_TRACE(std::string(c.name) + ", Markieren");
            // Each command gets its own window and replays the steps, because the first command
            // would already have dropped the selection.
            Session s;
            ASSERT_TRUE(s.Start());
            Play(s.d, c.steps);
            s.Menu(kMarkieren);
            const SelectionState& st = s.w.State();
            EXPECT_EQ(st.Marked, 0);
            EXPECT_EQ(st.Lifted, 0);
            EXPECT_EQ(st.Tool, 1);
            EXPECT_EQ(st.FrameShown, 0);
            EXPECT_EQ(s.w.Picture1->MousePointer(), MousePointer::Cross);
            EXPECT_TRUE(SameImage(Kept(*s.w.PicImage), expected.image));
            EXPECT_TRUE(SameImage(Kept(*s.w.PicMask), expected.mask));
            EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), Composite(expected))) << "no frame is left";
            EXPECT_TRUE(SameImage(Kept(*s.w.Picture1Copy), Composite(expected)));
            // The screen shows the drop at once, even with kept drawing off
            // after a drag: no stale frame or piece waits for a refresh.
            for (const tk::Panel* p : {s.w.Picture1, s.w.PicImage, s.w.PicMask, s.w.Picture1Copy})
                EXPECT_TRUE(p->PendingRect().isEmpty()) << p->Name().toStdString();
            // The next press marks afresh instead of grabbing.
            Play(s.d, {To(15, 12), Down(15, 12), To(30, 25), Up()});
            EXPECT_TRUE(CornersAre(st, {15, 12, 30, 25}));
            // The size is 30 - 15 by 25 - 12, or 15 by 13. In the "floating elsewhere" case this
            // area overlaps the block dropped at (26, 18), so the new marking must pick up the
            // dropped pixels.
            EXPECT_TRUE(SameImage(Kept(*s.w.PicScaleImage), BlockOf(expected, QRect(15, 12, 15, 13)).image));
        }
        {
            SCOPED_TRACE(std::string(c.name) + ", Alles Markieren");
            Session s;
            ASSERT_TRUE(s.Start());
            Play(s.d, c.steps);
            s.Menu(kAllesMarkieren);
            const SelectionState& st = s.w.State();
            // Marked is set again here because the old selection was dropped and the whole picture
            // then marked; Lifted at 0 tells the two apart.
            EXPECT_EQ(st.Marked, -1);
            EXPECT_EQ(st.Lifted, 0);
            EXPECT_TRUE(CornersAre(st, {0, 0, 40, 30}));
            EXPECT_TRUE(SameImage(Kept(*s.w.PicImage), expected.image));
            EXPECT_TRUE(SameImage(Kept(*s.w.PicMask), expected.mask));
            // The whole picture, the dropped pixels included.
            EXPECT_TRUE(SameImage(Kept(*s.w.PicScaleImage), expected.image));
            EXPECT_TRUE(SameImage(Kept(*s.w.PicScaleMask), expected.mask));
            EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), Framed(Composite(expected), {0, 0, 40, 30})));
        }
    }
}

TEST(MenuCommands, MarkierenWithNothingSelected)
{
    struct Case {
        const char* name;
        Session::Tool tool;
        std::vector<Step> steps;
    };
    // These starts differ in tool state and in what came before, but none leaves a selection. The
    // empty marking is a press and release on one point; the drop clicks at (20, 20), outside the
    // block marked from (5, 5) to (9, 9).
    const std::vector<Case> cases = {
        {"tool off", Session::Tool::Off, {}},
        {"tool on", Session::Tool::Mark, {}},
        {"after an empty marking", Session::Tool::Mark, {Down(5, 5), Up()}},
        {"after a drop", Session::Tool::Mark, {Down(5, 5), To(9, 9), Up(), To(20, 20), Down(20, 20), Up()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        ASSERT_TRUE(s.Start(c.tool));
        Play(s.d, c.steps);
        // Taken after the steps and before the command, so the comparisons below show that the
        // command changes no pixels when there is nothing to drop.
        const QImage shown = Kept(*s.w.Picture1);
        const Rasters panels = FromPanels(s.w);
        s.Menu(kMarkieren);
        EXPECT_EQ(s.w.State().Tool, 1);
        EXPECT_EQ(s.w.State().FrameShown, 0);
        EXPECT_EQ(s.w.Picture1->MousePointer(), MousePointer::Cross);
        EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), shown));
        EXPECT_TRUE(SameImage(Kept(*s.w.PicImage), panels.image));
        EXPECT_TRUE(SameImage(Kept(*s.w.PicMask), panels.mask));
        // A press now starts a marking rather than switching the tool off.
        Play(s.d, {To(3, 3), Down(3, 3), To(12, 12), Up()});
        EXPECT_EQ(s.w.State().Marked, -1);
        EXPECT_EQ(s.w.State().Tool, 1);
    }
}

// The menu bar can be reached from the keyboard while a mouse button is held
// on Picture1. The command then finds the gesture ended as its release would
// have ended it, and what the mouse does until that release is ignored.
TEST(MenuCommands, DuringAHeldGestureEndTheGestureFirst)
{
    // The held button must be the one the steps leave pressed, since the test itself sends its
    // release later.
    struct Case {
        const char* name;
        Session::Tool tool;
        std::vector<Step> before; // ends with a button held
        Qt::MouseButton held;
    };
    std::vector<Step> dragging = MarkBlock();
    for (const Step& st : {To(12, 10), Down(12, 10), To(20, 15)})
        dragging.push_back(st);
    // Stops right after the press, with no move, and uses the right button, so the command meets a
    // grab that has not yet been dragged.
    std::vector<Step> grabbing = MarkBlock();
    for (const Step& st : {To(12, 10), Down(Qt::RightButton, 12, 10)})
        grabbing.push_back(st);
    const std::vector<Case> cases = {
        {"marking", Session::Tool::Mark, {Down(5, 4), To(20, 15)}, Qt::LeftButton},
        {"marking with the right button",
         Session::Tool::Mark,
         {Down(Qt::RightButton, 20, 15), To(5, 4)},
         Qt::RightButton},
        {"empty marking", Session::Tool::Mark, {Down(5, 4)}, Qt::LeftButton},
        {"drag", Session::Tool::Mark, dragging, Qt::LeftButton},
        {"grab", Session::Tool::Mark, grabbing, Qt::RightButton},
        {"press with the tool off", Session::Tool::Off, {Down(5, 4), To(20, 15)}, Qt::LeftButton},
        {"middle button", Session::Tool::Mark, {Down(Qt::MiddleButton, 5, 4), To(20, 15)}, Qt::MiddleButton},
    };
    for (const Case& c : cases) {
        for (const int command : {kMarkieren, kAllesMarkieren}) {
            SCOPED_TRACE(std::string(c.name) + (command == kMarkieren ? ", Markieren" : ", Alles Markieren"));
            // Both windows get the same steps and differ only in order: one receives the command
            // before the button's release, the other after it. The second is the reference for the
            // first.
            Session with, without;
            ASSERT_TRUE(with.Start(c.tool));
            ASSERT_TRUE(without.Start(c.tool));
            Play(with.d, c.before);
            Play(without.d, c.before);

            with.Menu(command);
            EXPECT_TRUE(Invariants(with.w, false));
            // Still held: these must not draw a frame or move anything.
            with.d.Move({30, 25});
            with.d.Move({14, 11});
            EXPECT_TRUE(Invariants(with.w, false));
            // This late release belongs to a gesture the command has already ended, so it must not
            // finish or drop anything a second time.
            with.d.Release(c.held);

            without.d.Release(c.held);
            without.Menu(command);

            // The windows last saw the mouse at different places, and the pointer shape depends on
            // moves over the selection. One common final move makes their pointers comparable.
            for (Session* s : {&with, &without})
                s->d.Move({2, 28});
            EXPECT_TRUE(Invariants(with.w, false));
            EXPECT_EQ(Fields(with.w.State()), Fields(without.w.State()));
            EXPECT_EQ(BracketPanels(with.w), BracketPanels(without.w));
            EXPECT_EQ(with.w.Picture1->MousePointer(), without.w.Picture1->MousePointer());
            // Pointers to members pick the same panel from both windows, so one loop compares the
            // picture, its mask, the selection and the views.
            for (const auto panel : {&Form1::Picture1, &Form1::Picture1Copy, &Form1::PicImage, &Form1::PicMask,
                                     &Form1::PicScaleImage, &Form1::PicScaleMask, &Form1::Picture2})
                EXPECT_TRUE(SameImage(Kept(*(with.w.*panel)), Kept(*(without.w.*panel))))
                    << (with.w.*panel)->Name().toStdString();
        }
    }
}
