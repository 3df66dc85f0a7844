// SPDX-License-Identifier: MIT
// The undo history on its own: what a step keeps once older states share
// the tiles of newer ones, the budget that drops the oldest steps, steps
// that change nothing, and a step taken back while its piece floated.
#include "editor/history/history.h"
#include "support/images.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int kTile = 128;
constexpr std::uint64_t kTileBytes = kTile * kTile * 4;

// 4 x 2 tiles of distinct colours.
QImage Base()
{
    return testsupport::MakeImage(4 * kTile, 2 * kTile, [](int x, int y) { return tk::Color(x * 7 + y * 131); });
}

// The picture with tile i painted over, in buffers of its own: the way a
// panel rebuilt whole holds the same pixels in fresh tiles.
QImage Changed(const QImage& from, int i, tk::Color c)
{
    QImage out = from.copy();
    const int tx = (i % 4) * kTile, ty = (i / 4) * kTile;
    for (int y = ty; y < ty + kTile; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(out.scanLine(y)) + tx;
        std::fill(row, row + kTile, tk::ToStored(c));
    }
    return out;
}

WindowState State(const QImage& picture)
{
    WindowState s;
    s.panels.push_back(
        PanelState{tk::StdPicture(), tk::StdPicture(picture), picture.width(), picture.height(), 0});
    return s;
}

QImage Pixels(const WindowState* s)
{
    return s ? s->panels.at(0).image.image() : QImage();
}

} // namespace

TEST(History, AStepKeepsOnlyTheTilesWhosePixelsChanged)
{
    History h({0});
    h.Clear(std::uint64_t(1) << 30);
    const QImage before = Base();
    h.Begin(State(before));
    // Every tile of the after is a fresh buffer; one tile's pixels differ.
    h.Close(State(Changed(before, 5, 0x123456)), false);
    ASSERT_EQ(h.Steps(), 1u);
    EXPECT_EQ(h.HeldBytes(), kTileBytes) << "the other seven tiles are shared with the newer state";
    EXPECT_TRUE(testsupport::SameImage(Pixels(h.Undo()), before));
}

TEST(History, TheBudgetDropsTheOldestStepsButKeepsTheNewest)
{
    struct Case {
        const char* name;
        std::uint64_t budget;
        std::size_t kept;
    };
    for (const Case c : {Case{"room for two and a half", kTileBytes * 5 / 2, 2}, Case{"room for none", 0, 1},
                         Case{"room for all", kTileBytes * 100, 5}}) {
        SCOPED_TRACE(c.name);
        History h({0});
        h.Clear(c.budget);
        std::vector<QImage> states{Base()};
        for (int k = 0; k < 5; ++k) {
            states.push_back(Changed(states.back(), k, 0x010101 * tk::Color(k + 1)));
            h.Begin(State(states[std::size_t(k)]));
            h.Close(State(states.back()), false);
        }
        EXPECT_EQ(h.Steps(), c.kept);
        EXPECT_EQ(h.Dropped(), 5 - c.kept);
        if (c.kept > 1) {
            EXPECT_LE(h.HeldBytes(), c.budget);
        }
        // What is left undoes the newest steps, in order.
        for (std::size_t k = 0; k < c.kept; ++k)
            EXPECT_TRUE(testsupport::SameImage(Pixels(h.Undo()), states[states.size() - 2 - k])) << k;
        EXPECT_EQ(h.Undo(), nullptr);
        EXPECT_FALSE(h.CanUndo());
    }
}

TEST(History, AStepThatLeavesThePictureAsItWasIsNoStepUnlessAPieceFloats)
{
    const QImage picture = Base();
    History h({0});
    h.Clear(std::uint64_t(1) << 30);
    h.Begin(State(picture));
    h.Close(State(picture.copy()), false); // the same pixels in fresh tiles
    EXPECT_EQ(h.Steps(), 0u);
    EXPECT_FALSE(h.CanUndo());

    // Taken back while floating, it is a step: redo floats the piece again.
    h.Begin(State(picture));
    WindowState floating = State(picture.copy());
    floating.selection.Lifted = -1;
    h.Close(std::move(floating), true);
    ASSERT_EQ(h.Steps(), 1u);
    ASSERT_NE(h.Undo(), nullptr);
    const WindowState* redone = h.Redo();
    ASSERT_NE(redone, nullptr);
    EXPECT_EQ(redone->selection.Lifted, -1);
    EXPECT_TRUE(h.Open()) << "the redone step goes on until its piece is laid down";
    // Laid down elsewhere, the step ends with the drop.
    const QImage dropped = Changed(picture, 2, 0xABCDEF);
    h.Close(State(dropped), false);
    EXPECT_FALSE(h.Open());
    ASSERT_EQ(h.Steps(), 1u);
    EXPECT_TRUE(testsupport::SameImage(Pixels(h.Undo()), picture));
    EXPECT_TRUE(testsupport::SameImage(Pixels(h.Redo()), dropped));
}

TEST(History, ANewStepDropsWhatCouldBeRedone)
{
    const QImage a = Base(), b = Changed(a, 0, 0x111111), c = Changed(a, 7, 0x222222);
    History h({0});
    h.Clear(std::uint64_t(1) << 30);
    h.Begin(State(a));
    h.Close(State(b), false);
    h.Undo();
    EXPECT_TRUE(h.CanRedo());
    h.Begin(State(a));
    EXPECT_FALSE(h.CanRedo());
    h.Close(State(c), false);
    EXPECT_EQ(h.Steps(), 1u);
    EXPECT_EQ(h.Redo(), nullptr);
    EXPECT_TRUE(testsupport::SameImage(Pixels(h.Undo()), a));
    EXPECT_TRUE(testsupport::SameImage(Pixels(h.Redo()), c));
}

namespace {

// Where a piece lies.
PiecePlace At(int x, int y)
{
    return PiecePlace{false, x, y};
}

} // namespace

// What a save would write, as the history tells it: a cut piece back where
// it was cut writes what was there before, a pasted one never does, a step
// laid down at a place writes what its piece floating there wrote, and
// undo and redo come back to the revisions they left.
TEST(History, TheRevisionSaysWhenWhatASaveWritesChanges)
{
    History h({0});
    h.Clear(std::uint64_t(1) << 30);
    const QImage picture = Base();
    const Revision opened = h.Now({});

    h.Begin(State(picture), PieceOrigin::Cut, At(10, 8));
    EXPECT_EQ(h.Now(At(10, 8)), opened) << "a lift alone writes the picture as it was";
    const Revision moved = h.Now(At(14, 9));
    EXPECT_NE(moved, opened);
    EXPECT_NE(h.Now(At(15, 9)), moved) << "every place writes a picture of its own";
    h.Close(State(Changed(picture, 2, 0x00FF00)), false, At(14, 9));
    EXPECT_EQ(h.Now({}), moved) << "laid down where it floated at the save";

    h.Begin(State(Changed(picture, 2, 0x00FF00)), PieceOrigin::Pasted, At(3, 3));
    const Revision pasted = h.Now(At(3, 3));
    EXPECT_NE(pasted, moved) << "a pasted piece changes the picture wherever it lies";
    h.Close(State(Changed(picture, 3, 0x0000FF)), false, PiecePlace{true});
    const Revision deleted = h.Now({});
    EXPECT_NE(deleted, pasted);
    EXPECT_NE(deleted, moved);

    ASSERT_NE(h.Undo(), nullptr);
    EXPECT_EQ(h.Now({}), moved);
    ASSERT_NE(h.Undo(), nullptr);
    EXPECT_EQ(h.Now({}), opened);
    ASSERT_NE(h.Redo(), nullptr);
    EXPECT_EQ(h.Now({}), moved);
    ASSERT_NE(h.Redo(), nullptr);
    EXPECT_EQ(h.Now({}), deleted);

    // A piece carried into the picture counts as the cut one does until it
    // is laid down, which changes the picture.
    History carried({0});
    carried.Clear(std::uint64_t(1) << 30);
    const Revision asOpened = carried.Now({});
    carried.Begin(State(picture), PieceOrigin::Carried, At(4, 4));
    EXPECT_EQ(carried.Now(At(4, 4)), asOpened);
    carried.Close(State(Changed(picture, 1, 0xFF0000)), false, At(4, 4));
    EXPECT_NE(carried.Now({}), asOpened);
}

namespace {

// What a history holds, as far as anyone can tell from outside: its
// counts, and the pixels and revision of every state undo and redo reach.
struct Seen {
    std::size_t steps, undoable, dropped;
    std::uint64_t held, budget;
    bool open;
    std::vector<std::uint64_t> revisions;
    std::vector<QImage> pixels;
};

Seen Look(History h)
{
    Seen s{h.Steps(), h.Undoable(), h.Dropped(), h.HeldBytes(), h.Budget(), h.Open(), {}, {}};
    if (h.Open())
        return s;
    while (h.Undo()) {}
    s.revisions.push_back(h.Now({}).step);
    while (const WindowState* st = h.Redo()) {
        s.revisions.push_back(h.Now({}).step);
        s.pixels.push_back(Pixels(st));
        if (h.Open())
            break;
    }
    return s;
}

void ExpectSame(const Seen& a, const Seen& b)
{
    EXPECT_EQ(a.steps, b.steps);
    EXPECT_EQ(a.undoable, b.undoable);
    EXPECT_EQ(a.dropped, b.dropped);
    EXPECT_EQ(a.held, b.held);
    EXPECT_EQ(a.budget, b.budget);
    EXPECT_EQ(a.open, b.open);
    EXPECT_EQ(a.revisions, b.revisions);
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        EXPECT_TRUE(testsupport::SameImage(a.pixels[i], b.pixels[i])) << i;
}

} // namespace

// A change refused midway puts the history back from its mark, whatever the
// change did to it: moved through it, opened a step and dropped what could
// be redone, closed steps so that the budget dropped the oldest, cleared it.
// A change that succeeds keeps what it did once the mark is dropped.
TEST(History, BackToTheMarkIsTheHistoryAsMarked)
{
    struct Case {
        const char* name;
        void (*change)(History&, const std::vector<QImage>&);
    };
    const Case cases[] = {
        {"undo and redo", [](History& h, const std::vector<QImage>&) { h.Undo(), h.Undo(), h.Redo(); }},
        {"a step opened over what could be redone",
         [](History& h, const std::vector<QImage>& s) { h.Begin(State(s[1])); }},
        {"steps closed beyond the budget",
         [](History& h, const std::vector<QImage>& s) {
             for (int k = 0; k < 4; ++k) {
                 h.Begin(State(s[3]));
                 h.Close(State(Changed(s[3], 7 - k, 0x0F0F0F * tk::Color(k + 1))), false);
             }
         }},
        {"a step that changed nothing",
         [](History& h, const std::vector<QImage>& s) {
             h.Begin(State(s[3]));
             h.Close(State(s[3].copy()), false);
         }},
        {"a floating step redone and laid down",
         [](History& h, const std::vector<QImage>& s) {
             h.Redo();
             h.Close(State(Changed(s[4], 6, 0x445566)), false);
         }},
        {"cleared", [](History& h, const std::vector<QImage>&) { h.Clear(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Five steps within a budget of five tiles; the last one was taken
        // back while its piece floated and is undone.
        History h({0});
        h.Clear(kTileBytes * 5);
        std::vector<QImage> states{Base()};
        for (int k = 0; k < 5; ++k) {
            states.push_back(Changed(states.back(), k, 0x010101 * tk::Color(k + 1)));
            h.Begin(State(states[std::size_t(k)]));
            WindowState after = State(states.back());
            after.selection.Lifted = k == 4 ? -1 : 0;
            h.Close(std::move(after), k == 4);
        }
        h.Undo();
        const Seen marked = Look(h);
        ASSERT_EQ(marked.steps, 5u);

        h.SetMark();
        c.change(h, states);
        const Seen changed = Look(h);
        h.BackToMark();
        EXPECT_FALSE(h.Marked());
        ExpectSame(Look(h), marked);

        // Done again and kept, the change is as it was the first time.
        h.SetMark();
        c.change(h, states);
        h.DropMark();
        ExpectSame(Look(h), changed);
    }
}

// Steps that a kept change drops for the budget are let go once the mark
// is dropped, not while the change could still be refused.
TEST(History, StepsDroppedUnderAMarkAreLetGoWhenTheMarkIsDropped)
{
    auto solid = [](tk::Color c) {
        return testsupport::MakeImage(4 * kTile, 2 * kTile, [c](int, int) { return c; });
    };
    const QImage a = solid(0x102030), b = solid(0x405060), c = solid(0x708090), d = solid(0xA0B0C0);
    History h({0});
    h.Clear(0); // room for none: the newest step alone is kept
    h.Begin(State(a));
    h.Close(State(b), false);
    ASSERT_FALSE(a.isDetached());

    h.SetMark();
    h.Begin(State(c));
    h.Close(State(d), false);
    EXPECT_EQ(h.Steps(), 1u);
    h.WaitReleased();
    EXPECT_FALSE(a.isDetached()) << "kept by the mark, for a change that may yet be refused";
    EXPECT_FALSE(b.isDetached());

    h.DropMark();
    h.WaitReleased();
    EXPECT_TRUE(a.isDetached()) << "the dropped step's pictures are let go";
    EXPECT_TRUE(b.isDetached());
    EXPECT_FALSE(c.isDetached()) << "the newest step is kept";
    EXPECT_TRUE(testsupport::SameImage(Pixels(h.Undo()), c));
}

// A panel that shows what it keeps holds one list of tiles as both its
// background and its image. Shared with an older state, both take the
// older state's tiles and stay one list, and each differing tile counts
// for both.
TEST(WindowState, APanelShowingWhatItKeepsIsSharedAsOne)
{
    auto showing = [](const QImage& img) {
        WindowState s;
        const tk::StdPicture p(img);
        s.panels.push_back(PanelState{p, tk::TilesOnly(p), img.width(), img.height(), 0});
        return s;
    };
    const QImage base = Base();
    const QImage changed = Changed(base, 2, 0x123456); // fresh buffers, one tile's pixels differ
    const WindowState older = showing(base);
    WindowState newer = showing(changed);
    tk::TileSharing sharing;
    const std::vector<std::size_t> different = newer.ShareEqualTiles(older, sharing);
    ASSERT_EQ(different.size(), 1u);
    EXPECT_EQ(different[0], 2u) << "the changed tile, in the background and in the image";
    EXPECT_TRUE(tk::SameTiles(newer.panels[0].picture, newer.panels[0].image));
    EXPECT_EQ(newer.BytesBeyond(older), kTileBytes) << "the other seven tiles are the older state's";
    EXPECT_TRUE(testsupport::SameImage(newer.panels[0].image.image(), changed));
    EXPECT_TRUE(testsupport::SameImage(newer.panels[0].picture.image(), changed));
}
