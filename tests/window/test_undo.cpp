// SPDX-License-Identifier: MIT
// Undo and redo through the keyboard: over seeded random sequences of
// moves, pastes, deletes, pieces taken back while floating, undos and
// redos, every
// panel after an undo is what it was before the step and after a redo what
// it was after it. Then the edges: a new change, a new picture, a held drag,
// and what the history costs.
#include "gesturedriver.h"
#include "keydriver.h"
#include "support/panels.h"
#include "toolkit/tilecopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace gesturetest;
using keytest::Fields;
using keytest::Key;
using keytest::SameWindow;
using testsupport::Kept;

namespace {

// The model's history: what the window showed before and after each step.
struct ModelStep {
    Snapshot before, after;
    bool floating = false; // taken back while the piece floated
};

class RandomSession {
public:
    RandomSession(unsigned seed, int w, int h) : rng_(seed), s_(w, h), w_(w), h_(h) {}

    testing::AssertionResult Start()
    {
        if (auto r = s_.Start(); !r)
            return r;
        return keytest::Activate(s_.w);
    }

    void Run(int operations)
    {
        for (int i = 0; i < operations && !testing::Test::HasFatalFailure(); ++i) {
            const int op = Int(0, 9);
            std::ostringstream what;
            what << "operation " << i << ": ";
            if (op <= 2)
                what << "move", Move();
            else if (op == 3)
                what << "paste", Paste();
            else if (op == 4)
                what << "delete", Delete();
            else if (op == 5)
                what << "floating, taken back", TakeBackFloating();
            else if (op <= 7)
                what << "undo", Undo();
            else
                what << "redo", Redo();
            SCOPED_TRACE(what.str());
            EXPECT_TRUE(Invariants(s_.w, false));
            ++done_;
        }
    }

    int Steps() const { return int(steps_.size()); }
    int Done() const { return done_; }

private:
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    // The tool on; a step redone while its piece floated ends here, with
    // the drop that choosing the tool makes.
    void ChooseTool()
    {
        Key(s_.w, Qt::Key_M, Qt::ControlModifier);
        if (reopened_) {
            reopened_ = false;
            ModelStep& step = steps_[cursor_ - 1];
            step.after = Take(s_.w);
            step.floating = false;
            // Laid down where it was cut out, the piece changed nothing.
            if (step.before.kept[3] == step.after.kept[3] && step.before.kept[4] == step.after.kept[4]) {
                steps_.pop_back();
                --cursor_;
            }
        }
    }

    // A random marking; false when it marked nothing.
    bool Mark()
    {
        const int x1 = Int(0, w_ - 8), y1 = Int(0, h_ - 8);
        const int x2 = std::min(w_, x1 + Int(3, 90)), y2 = std::min(h_, y1 + Int(3, 90));
        if (Int(0, 1))
            Play(s_.d, {Down(x1, y1), To(x2, y2), Up()});
        else
            Play(s_.d, {Down(x2, y2), To(x1, y1), Up()});
        return s_.w.State().Marked != 0;
    }

    // Grabs the marked or floating piece and drags it about, then maybe
    // nudges it with the arrows.
    void Drag()
    {
        const SelectionState& st = s_.w.State();
        const double gx = (st.X1 + st.X2) / 2, gy = (st.Y1 + st.Y2) / 2;
        Play(s_.d, {To(gx, gy), Down(gx, gy)});
        for (int k = Int(1, 3); k > 0; --k)
            s_.d.Move({double(Int(-30, w_ + 30)), double(Int(-30, h_ + 30))});
        s_.d.Release(Qt::LeftButton);
        static const Qt::Key arrows[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
        for (int k = Int(0, 3); k > 0; --k)
            Key(s_.w, arrows[Int(0, 3)], Int(0, 1) ? Qt::ShiftModifier : Qt::NoModifier);
    }

    void Record(Snapshot before, Snapshot after, bool floating)
    {
        // A change begun clears what could be redone; one that leaves the
        // picture as it was (a transparent piece moved over transparent
        // pixels, a paste discarded) is no step.
        steps_.resize(cursor_);
        const bool changed = before.kept[3] != after.kept[3] || before.kept[4] != after.kept[4];
        if (!changed && !floating)
            return;
        steps_.push_back({std::move(before), std::move(after), floating});
        cursor_ = floating ? steps_.size() - 1 : steps_.size();
    }

    void Move()
    {
        ChooseTool();
        if (!Mark())
            return;
        Snapshot before = Take(s_.w);
        Drag();
        // Dropped by a press outside the piece, or by Return.
        const SelectionState& st = s_.w.State();
        QPointF outside(-1, -1);
        for (const QPointF p : {QPointF(0, 0), QPointF(w_ - 1, 0), QPointF(0, h_ - 1), QPointF(w_ - 1, h_ - 1)})
            if (p.x() < st.X1 || p.x() > st.X2 || p.y() < st.Y1 || p.y() > st.Y2)
                outside = p;
        if (outside.x() >= 0 && Int(0, 2) != 0)
            Play(s_.d, {To(outside.x(), outside.y()), Down(outside.x(), outside.y()), Up()});
        else
            Key(s_.w, Qt::Key_Return);
        EXPECT_EQ(s_.w.State().Tool, 0);
        Record(std::move(before), Take(s_.w), false);
    }

    // "Einfügen" of a random picture, then dropped, discarded or taken back.
    void Paste()
    {
        ChooseTool();
        Snapshot before = Take(s_.w);
        ASSERT_TRUE(s_.w.PastePicture(PatternPicture(Int(3, 60), Int(3, 60))));
        EXPECT_EQ(s_.w.State().Lifted, -1);
        if (Int(0, 1))
            Drag();
        switch (Int(0, 2)) {
        case 0:
            Key(s_.w, Qt::Key_Return);
            Record(std::move(before), Take(s_.w), false);
            break;
        case 1:
            Key(s_.w, Qt::Key_Delete);
            Record(std::move(before), Take(s_.w), false); // the picture as it was: no step
            break;
        default: {
            Snapshot floating = Take(s_.w);
            Key(s_.w, Qt::Key_Escape);
            EXPECT_TRUE(SameWindow(s_.w, before, Fields::ButMouse)) << "the paste taken back";
            Record(std::move(before), std::move(floating), true);
        }
        }
    }

    void Delete()
    {
        ChooseTool();
        if (!Mark())
            return;
        Snapshot before = Take(s_.w);
        if (Int(0, 1))
            Drag();
        Key(s_.w, Qt::Key_Delete);
        EXPECT_EQ(s_.w.State().Lifted, 0);
        Record(std::move(before), Take(s_.w), false);
    }

    void TakeBackFloating()
    {
        ChooseTool();
        if (!Mark())
            return;
        Snapshot before = Take(s_.w);
        Drag();
        Snapshot floating = Take(s_.w);
        // Esc and Ctrl+Z alike.
        if (Int(0, 1))
            Key(s_.w, Qt::Key_Escape);
        else
            keytest::Undo(s_.w);
        EXPECT_TRUE(SameWindow(s_.w, before, Fields::ButMouse)) << "taken back";
        Record(std::move(before), std::move(floating), true);
    }

    void Undo()
    {
        if (cursor_ == 0) {
            const Snapshot now = Take(s_.w);
            keytest::Undo(s_.w);
            EXPECT_TRUE(Unchanged(s_.w, now)) << "nothing to undo";
            return;
        }
        keytest::Undo(s_.w);
        --cursor_;
        reopened_ = false;
        EXPECT_TRUE(SameWindow(s_.w, steps_[cursor_].before, Fields::ButMouse)) << "undo of step " << cursor_;
        EXPECT_TRUE(keytest::PointerFollowsMouse(s_.w));
    }

    void Redo()
    {
        if (cursor_ == steps_.size()) {
            const Snapshot now = Take(s_.w);
            keytest::Redo(s_.w);
            EXPECT_TRUE(Unchanged(s_.w, now)) << "nothing to redo";
            return;
        }
        if (Int(0, 1))
            keytest::Redo(s_.w);
        else
            Key(s_.w, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_TRUE(SameWindow(s_.w, steps_[cursor_].after, Fields::ButMouse)) << "redo of step " << cursor_;
        EXPECT_TRUE(keytest::PointerFollowsMouse(s_.w));
        reopened_ = steps_[cursor_].floating;
        ++cursor_;
    }

    std::mt19937 rng_;
    Session s_;
    int w_, h_;
    std::vector<ModelStep> steps_;
    std::size_t cursor_ = 0;
    bool reopened_ = false;
    int done_ = 0;
};

const Corners kBlock{10, 8, 22, 18};

} // namespace

TEST(UndoRedo, RandomSequencesPutBackEveryPanelExactly)
{
    // Pictures of one tile and of several, so that steps meet tile edges.
    struct Case {
        unsigned seed;
        int w, h;
    };
    for (const Case c :
         {Case{1, 40, 30}, Case{2, 300, 200}, Case{3, 300, 200}, Case{4, 150, 260}, Case{13, 79, 56}}) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        RandomSession r(c.seed, c.w, c.h);
        ASSERT_TRUE(r.Start());
        r.Run(70);
        EXPECT_EQ(r.Done(), 70);
        EXPECT_GT(r.Steps(), 5);
    }
}

TEST(UndoRedo, ANewChangeClearsWhatCouldBeRedone)
{
    Session s;
    ASSERT_TRUE(s.Start());
    ASSERT_TRUE(keytest::Activate(s.w));
    auto move = [&](QPointF by) {
        Key(s.w, Qt::Key_M, Qt::ControlModifier);
        Play(s.d, {Down(kBlock.x1, kBlock.y1), To(kBlock.x2, kBlock.y2), Up(), To(12, 10), Down(12, 10),
                   To(12 + by.x(), 10 + by.y()), Up(), To(1, 28), Down(1, 28), Up()});
    };
    move({8, 6});
    keytest::Undo(s.w);
    EXPECT_TRUE(s.w.UndoHistory().CanRedo());
    move({-5, 4});
    EXPECT_FALSE(s.w.UndoHistory().CanRedo());
    const Snapshot now = Take(s.w);
    keytest::Redo(s.w);
    EXPECT_TRUE(Unchanged(s.w, now));
    // Only the newer move is left to undo.
    keytest::Undo(s.w);
    EXPECT_TRUE(SameImage(Kept(*s.w.PicImage), s.original.image));
    EXPECT_FALSE(s.w.UndoHistory().CanUndo());
}

TEST(UndoRedo, OpeningAnotherPictureStartsANewHistory)
{
    Session s;
    ASSERT_TRUE(s.Start());
    ASSERT_TRUE(keytest::Activate(s.w));
    Play(s.d, {Down(kBlock.x1, kBlock.y1), To(kBlock.x2, kBlock.y2), Up(), To(12, 10), Down(12, 10), To(20, 14),
               Up(), To(1, 28), Down(1, 28), Up()});
    ASSERT_TRUE(s.w.UndoHistory().CanUndo());
    ASSERT_TRUE(OpenPicture(s.w, s.dir, PatternPicture(50, 20)));
    EXPECT_FALSE(s.w.UndoHistory().CanUndo());
    EXPECT_FALSE(s.w.UndoHistory().CanRedo());
    const Snapshot opened = Take(s.w);
    keytest::Undo(s.w);
    EXPECT_TRUE(Unchanged(s.w, opened));
}

TEST(UndoRedo, DuringADragEndsItAndPutsThePieceBack)
{
    Session s;
    ASSERT_TRUE(s.Start());
    ASSERT_TRUE(keytest::Activate(s.w));
    Play(s.d, {Down(kBlock.x1, kBlock.y1), To(kBlock.x2, kBlock.y2), Up()});
    const Snapshot marked = Take(s.w);
    Play(s.d, {To(12, 10), Down(12, 10), To(25, 17)});
    ASSERT_EQ(s.w.State().Dragging, -1);
    keytest::Undo(s.w);
    EXPECT_TRUE(SameWindow(s.w, marked, Fields::ButMouse));
    // The held button's moves and release belong to a gesture that ended.
    s.d.Move({30, 20});
    s.d.Release(Qt::LeftButton);
    EXPECT_TRUE(SameWindow(s.w, marked, Fields::ButMouse));
    EXPECT_EQ(s.w.State().Dragging, 0);
}

namespace {

// Tiles let go after they were written give their memory to the next
// tiles made, so that in a window that has been at work a while every new
// tile costs its bytes at once: 512 tiles written and let go.
void LeaveWrittenTiles()
{
    constexpr int kW = 4096, kH = 2048;
    tk::PictureBuilder built(kW, kH, 0);
    ASSERT_FALSE(built.IsNull());
    const std::vector<std::uint32_t> pixels(128 * 128, 0x00FF8040u);
    for (int i = 0; i < built.TileCount(); ++i)
        ASSERT_TRUE(built.Pixels(i, pixels.data(), 128 * 4));
}

// Moves of a marked piece, each lifted, dragged by (40, 30) and dropped,
// on a picture of `side` x `side`, and the most tiles of 128 x 128 a step
// may keep.
struct SmallMoves {
    int side, piece, xStep;
    std::uint64_t mostTiles;
};

} // namespace

TEST(UndoRedo, AStepKeepsOnlyTheTilesItChanged)
{
    // Each step keeps the tiles of the hole and the drop in the image, the
    // mask, the composite and Picture1, the floating pair and the
    // thumbnail; a composite kept whole would be 64 tiles alone at 1024 x
    // 1024 and 256 at 2048 x 2048. The tiles of the hole and the drop are
    // kept even where a step that worked on other tiles drew them anew.
    for (const SmallMoves& c : {SmallMoves{1024, 100, 150, 40}, SmallMoves{2048, 256, 400, 80}}) {
        SCOPED_TRACE(std::to_string(c.side) + " x " + std::to_string(c.side) + ", pieces of " +
                     std::to_string(c.piece));
        Session s(c.side, c.side);
        ASSERT_TRUE(s.Start());
        ASSERT_TRUE(keytest::Activate(s.w));
        ASSERT_NO_FATAL_FAILURE(LeaveWrittenTiles());
        const std::uint64_t panelBytes = std::uint64_t(c.side) * std::uint64_t(c.side) * 4;
        const std::uint64_t tileBytes = 128 * 128 * 4;
        std::uint64_t most = 0;
        for (int i = 0; i < 4; ++i) {
            const int x = 200 + c.xStep * i, y = 300;
            const int gx = x + 50, gy = y + 50;
            Key(s.w, Qt::Key_M, Qt::ControlModifier);
            Play(s.d, {Down(x, y), To(x + c.piece, y + c.piece), Up(), To(gx, gy), Down(gx, gy),
                       To(gx + 40, gy + 30), Up(), To(5, 5), Down(5, 5), Up()});
            ASSERT_EQ(s.w.UndoHistory().Steps(), std::size_t(i + 1))
                << "held " << s.w.UndoHistory().HeldBytes() << " of " << s.w.UndoHistory().Budget();
            most = std::max(most, s.w.UndoHistory().HeldBytes() / std::uint64_t(i + 1));
        }
        RecordProperty("tiles_per_step_" + std::to_string(c.side),
                       std::to_string(double(most) / double(tileBytes)));
        EXPECT_LE(most, c.mostTiles * tileBytes) << most / tileBytes << " tiles a step";
        EXPECT_LT(most, panelBytes);
        // The history stays within its budget, at least 16 MiB.
        EXPECT_GE(s.w.UndoHistory().Budget(), std::uint64_t(16) << 20);
        EXPECT_LE(s.w.UndoHistory().HeldBytes(), s.w.UndoHistory().Budget());
        // And all of it undoes, and redoes.
        const Rasters moved{Kept(*s.w.PicImage), Kept(*s.w.PicMask)};
        for (int i = 0; i < 4; ++i)
            keytest::Undo(s.w);
        EXPECT_TRUE(SameImage(Kept(*s.w.PicImage), s.original.image));
        EXPECT_TRUE(SameImage(Kept(*s.w.PicMask), s.original.mask));
        for (int i = 0; i < 4; ++i)
            keytest::Redo(s.w);
        EXPECT_TRUE(SameImage(Kept(*s.w.PicImage), moved.image));
        EXPECT_TRUE(SameImage(Kept(*s.w.PicMask), moved.mask));
    }
}

// A drop of the whole picture, lifted and moved by `by`, and whether the
// picture changes by it.
struct WholeDrop {
    QPoint by;
    bool changes;
};

// Drops the whole picture of s as each of `drops` says, checking the step
// each makes or does not make and the panels against the model; then
// undoes every step and redoes it, each to the model's pictures exactly.
void DropWholeAndCheck(Session& s, const std::vector<WholeDrop>& drops)
{
    const QRect whole(0, 0, s.picture.width(), s.picture.height());
    const QPoint grab(whole.width() / 5, whole.height() / 5);
    Rasters model = s.original;
    std::vector<Rasters> states{model};
    for (const WholeDrop d : drops) {
        SCOPED_TRACE("by " + std::to_string(d.by.x()) + ", " + std::to_string(d.by.y()));
        s.Menu(3); // "Alles Markieren"
        Play(s.d, {To(grab.x(), grab.y()), Down(grab.x(), grab.y()), To(grab.x() + d.by.x(), grab.y() + d.by.y()),
                   Up()});
        ASSERT_NE(s.w.State().Lifted, 0);
        Key(s.w, Qt::Key_Return);
        ASSERT_EQ(s.w.State().Lifted, 0);
        const Rasters piece = BlockOf(model, whole);
        CutHole(model, whole);
        Stamp(model, piece, d.by);
        EXPECT_EQ(!SameImage(model.image, states.back().image) || !SameImage(model.mask, states.back().mask),
                  d.changes);
        if (d.changes)
            states.push_back(model);
        EXPECT_EQ(s.w.UndoHistory().Undoable(), states.size() - 1);
        const Rasters now = FromPanels(s.w);
        EXPECT_TRUE(SameImage(now.image, model.image));
        EXPECT_TRUE(SameImage(now.mask, model.mask));
        EXPECT_TRUE(SameImage(Kept(*s.w.Picture1Copy), Composite(model)));
    }
    // Every step undoes and redoes to the model's pictures exactly, though
    // the states it goes through were kept unread.
    for (std::size_t k = states.size() - 1; k-- > 0;) {
        keytest::Undo(s.w);
        const Rasters now = FromPanels(s.w);
        EXPECT_TRUE(SameImage(now.image, states[k].image)) << "undone to " << k;
        EXPECT_TRUE(SameImage(now.mask, states[k].mask)) << "undone to " << k;
        EXPECT_TRUE(SameImage(Kept(*s.w.Picture1Copy), Composite(states[k]))) << "undone to " << k;
    }
    for (std::size_t k = 1; k < states.size(); ++k) {
        keytest::Redo(s.w);
        const Rasters now = FromPanels(s.w);
        EXPECT_TRUE(SameImage(now.image, states[k].image)) << "redone to " << k;
        EXPECT_TRUE(SameImage(now.mask, states[k].mask)) << "redone to " << k;
        EXPECT_TRUE(SameImage(Kept(*s.w.Picture1Copy), Composite(states[k]))) << "redone to " << k;
    }
    EXPECT_FALSE(s.w.UndoHistory().CanRedo());
}

TEST(UndoRedo, AWholePictureDropStepsOnlyWhenThePictureChanged)
{
    // 300 x 200: six tiles, the composite rebuilt whole on every drop. A
    // drop back where the piece was lifted changes nothing and is no step;
    // one elsewhere changes every tile it covers.
    Session s(300, 200);
    ASSERT_TRUE(s.Start());
    ASSERT_TRUE(keytest::Activate(s.w));
    DropWholeAndCheck(s,
                      {{{0, 0}, false}, {{16, 8}, true}, {{0, 0}, false}, {{-16, -8}, true}, {{130, 70}, true}});
}

// A white picture with what is not white only in `spot`.
QImage WhiteWith(int w, int h, const QRect& spot)
{
    return testsupport::MakeImage(w, h, [&](int x, int y) -> tk::Color {
        return spot.contains(x, y) ? tk::Color(0x00336699u + std::uint32_t(x ^ y)) : tk::Color(0x00FFFFFFu);
    });
}

TEST(UndoRedo, AMovedWholePictureDropStepsOnlyWhenThePictureChanged)
{
    // Moved, every tile is made anew from moved sources and none is read
    // to close the step but the picture's own, as far as a difference.
    // White moved over white changes nothing and is no step. With one spot
    // in the last of 64 tiles, only reading up to that tile tells the
    // change; dropped back where that spot was, the picture is as before.
    struct Case {
        const char* name;
        QRect spot; // empty: all white
        std::vector<WholeDrop> drops;
    };
    const std::vector<Case> cases{
        {"white", QRect(), {{{16, 8}, false}, {{-130, -70}, false}, {{0, 0}, false}}},
        {"a spot in the last tile",
         QRect(1000, 1010, 9, 7),
         {{{-16, -8}, true}, {{16, 8}, true}, {{0, 0}, false}, {{-3, 0}, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s(1024, 1024);
        s.picture = WhiteWith(1024, 1024, c.spot);
        s.original = MaskedFrom(s.picture);
        ASSERT_TRUE(s.Start());
        ASSERT_TRUE(keytest::Activate(s.w));
        DropWholeAndCheck(s, c.drops);
        if (c.spot.isEmpty()) {
            EXPECT_FALSE(s.w.UndoHistory().CanUndo());
        }
    }
}
