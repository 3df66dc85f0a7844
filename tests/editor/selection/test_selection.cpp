// SPDX-License-Identifier: MIT
// The selection on its own panels: what a press on Picture1 would do, read
// from the fields and the pointer alone, and when help may cover Picture1.
#include "editor/panels/panelset.h"
#include "editor/selection/selection.h"
#include "editor/selection/selectionhost.h"
#include "toolkit/panel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// A window that asks nothing of the selection and records nothing.
class QuietHost : public SelectionHost {
public:
    void PicUpdate(std::int16_t) override {}
    void PaintIcon() override {}
    void BeginDraw() override {}
    void EndDraw() override {}
    void BeginChange() override {}
    void SettleChange() override {}
    void CloseChange() override {}
    // The selection is told that no change is ever open, whatever it has begun through
    // BeginChange.
    bool ChangeOpen() const override { return false; }
    void Undo() override {}
    // The step has to run here, as the selection hands over its work in it; true reports that it
    // went through.
    bool AllOrNothing(const std::function<void()>& step) override
    {
        step();
        return true;
    }
    // The one call that is kept: the tools are listed in the order they were told, so a test can
    // check both their values and how often the call came.
    void ToolShown(std::int16_t tool) override { shown.push_back(tool); }
    std::vector<std::int16_t> shown;
};

struct Rig {
    Rig()
    {
        // The loop goes over the addresses of the pointers in `panels`, so that it can fill the
        // set itself. This body runs after the members are built, so the selection has its
        // reference to the set before the pointers are in it.
        for (tk::Panel** p :
             {&panels.Picture1, &panels.Picture2, &panels.Picture1Copy, &panels.PicImage, &panels.PicMask,
              &panels.PicScaleImage, &panels.PicScaleMask, &panels.PicDatei, &panels.PicDummy, &panels.PicIcon}) {
            // The vector may move its unique_ptrs as it grows, but the panels stay where they are,
            // so the plain pointers taken from it remain valid.
            owned.push_back(tk::NewPanel());
            *p = owned.back().get();
        }
    }
    // The order of the members matters: `selection` is built last, from `panels` and `host`, and
    // destroyed first, while the panels it may still use are alive.
    std::vector<std::unique_ptr<tk::Panel>> owned;
    PanelSet panels;
    QuietHost host;
    Selection selection{panels, host};
};

TEST(Selection, OneAnswerSaysWhatAPressDoes)
{
    using P = tk::MousePointer;
    // Marked and Lifted use -1 for yes, FrameShown uses 1. In these rows, without a tool a press
    // does nothing; with the mark tool, the four-way pointer over a marked or lifted piece grabs,
    // otherwise a shown frame is dropped, and without one a marking starts. Help may cover the
    // picture only with no tool and no lifted piece.
    const struct {
        const char* name;
        std::int16_t tool, frameShown, marked, lifted;
        P pointer;
        PressOutcome press;
        bool help;
    } cases[] = {
        {"no tool", kNoTool, 0, 0, 0, P::Arrow, PressOutcome::Nothing, true},
        {"no tool, a frame left", kNoTool, 1, 0, 0, P::Arrow, PressOutcome::Nothing, true},
        {"the mark tool, nothing marked", kMarkTool, 0, 0, 0, P::Cross, PressOutcome::StartMarking, false},
        {"a marking that marked nothing", kMarkTool, 1, 0, 0, P::Cross, PressOutcome::DropAndSwitchOff, false},
        {"beside a marked piece", kMarkTool, 1, -1, 0, P::Cross, PressOutcome::DropAndSwitchOff, false},
        {"on a marked piece", kMarkTool, 1, -1, 0, P::SizeAll, PressOutcome::Grab, false},
        {"on a floating piece", kMarkTool, 1, 0, -1, P::SizeAll, PressOutcome::Grab, false},
        {"beside a floating piece", kMarkTool, 1, 0, -1, P::Cross, PressOutcome::DropAndSwitchOff, false},
        // Right after "Alles Markieren" no frame counts: a press grabs only
        // where the last move left the four-way pointer.
        {"after Alles Markieren, moved onto it", kMarkTool, 0, -1, 0, P::SizeAll, PressOutcome::Grab, false},
        {"after Alles Markieren, not moved", kMarkTool, 0, -1, 0, P::Cross, PressOutcome::StartMarking, false},
        {"the four-way pointer over nothing", kMarkTool, 0, 0, 0, P::SizeAll, PressOutcome::StartMarking, false},
        {"a piece carried in with no tool", kNoTool, 0, 0, -1, P::Arrow, PressOutcome::Nothing, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each row keeps fields and pointer from carrying over.
        Rig r;
        SelectionState& s = r.selection.Fields();
        s.Tool = c.tool;
        s.FrameShown = c.frameShown;
        s.Marked = c.marked;
        s.Lifted = c.lifted;
        // The pointer is an input here: PressHere is asked without any mouse position being set,
        // so this shape alone says whether the mouse is over the piece.
        r.panels.Picture1->SetMousePointer(c.pointer);
        EXPECT_EQ(r.selection.PressHere(), c.press);
        EXPECT_EQ(r.selection.HelpMayCoverPicture(), c.help);
    }
}

TEST(Selection, ThePointerFollowsTheMouseOverThePiece)
{
    const struct {
        const char* name;
        std::int16_t marked, lifted, x, y;
        tk::MousePointer want;
    } cases[] = {
        {"inside a marked piece", -1, 0, 15, 12, tk::MousePointer::SizeAll},
        {"on its top-left corner", -1, 0, 10, 8, tk::MousePointer::SizeAll},
        {"on its bottom-right corner", 0, -1, 22, 18, tk::MousePointer::SizeAll},
        {"one past its right edge", 0, -1, 23, 12, tk::MousePointer::Cross},
        {"inside, nothing marked", 0, 0, 15, 12, tk::MousePointer::Cross},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        SelectionState& s = r.selection.Fields();
        s.Tool = kMarkTool;
        // Both corners belong to the piece: x = 22, y = 18 still gives the four-way pointer, and x
        // = 23 gives the cross.
        s.X1 = 10, s.Y1 = 8, s.X2 = 22, s.Y2 = 18;
        s.Marked = c.marked;
        s.Lifted = c.lifted;
        s.MouseX = c.x;
        s.MouseY = c.y;
        // The position is read from MouseX and MouseY, so no mouse event is needed; either Marked
        // or Lifted is enough for the four-way pointer.
        r.selection.UpdatePointer();
        EXPECT_EQ(r.panels.Picture1->MousePointer(), c.want);
    }
}

TEST(Selection, RestoreKeepsTheMouseAndTellsTheTool)
{
    Rig r;
    // A reference to the live fields, so after Restore the same `s` shows the restored values.
    SelectionState& s = r.selection.Fields();
    s.MouseX = 7;
    s.MouseY = 5;
    SelectionState kept;
    kept.Tool = kMarkTool;
    kept.Lifted = -1;
    kept.Dragging = -1;
    kept.X1 = 2, kept.Y1 = 3, kept.X2 = 9, kept.Y2 = 8;
    // The kept mouse at (30, 30) lies outside the piece from (2, 3) to (9, 8), while the live one
    // at (7, 5) lies inside. Had Restore taken the kept position, the pointer below would be the
    // cross.
    kept.MouseX = 30;
    kept.MouseY = 30;
    r.selection.Restore(kept);
    EXPECT_EQ(s.MouseX, 7);
    EXPECT_EQ(s.MouseY, 5);
    EXPECT_EQ(s.Dragging, 0); // no drag survives a restore
    EXPECT_EQ(s.X1, 2);
    EXPECT_EQ(r.panels.Picture1->MousePointer(), tk::MousePointer::SizeAll); // the mouse rests on the piece
    // Comparing the whole list also shows that the tool is told exactly once.
    EXPECT_EQ(r.host.shown, std::vector<std::int16_t>{kMarkTool});
}

} // namespace
