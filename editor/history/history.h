// SPDX-License-Identifier: MIT
#pragma once
// The undo history of one picture: steps, each the window as it was before
// one change and as it was after it, and how far they are undone.
//
// A step is opened before the change starts (a lift, a paste, a piece
// carried over from another picture) and closed once the piece is laid
// down, discarded or taken back. Opening a step drops whatever could be
// redone. States share their tiles with one another and with the panels:
// each takes the older state's tile wherever the pixels agree. The history
// keeps its own tiles under a budget in bytes and drops the oldest steps
// beyond it, but always keeps the newest step.

#include "editor/history/windowstate.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Where a step's piece came from. A piece cut out of this picture, or
// carried into it when it was opened, writes nothing new until it moves; a
// pasted one does wherever it lies.
enum class PieceOrigin { Cut, Carried, Pasted };

// Where a step's piece lies: floating or laid down at (x, y), or gone.
struct PiecePlace {
    bool gone = false;
    int x = 0, y = 0;
    bool operator==(const PiecePlace&) const = default;
};

// What a save would write, as the history tells it: the step reached and
// where its piece lies. Equal revisions write the same picture.
struct Revision {
    std::uint64_t step = 0; // 0: the picture as opened
    PiecePlace piece;
    bool operator==(const Revision&) const = default;
};

class History {
public:
    // `picturePanels`: the indices in a state's panels whose pixels are the
    // picture itself (image and mask); a step that changes none of them and
    // leaves nothing floating is no step.
    explicit History(std::vector<std::size_t> picturePanels) : picturePanels_(std::move(picturePanels)) {}

    // A new picture: no steps, and this budget for the tiles the history
    // keeps beyond the panels'.
    void Clear(std::uint64_t budgetBytes);

    bool Open() const { return open_; }
    bool CanUndo() const { return open_ || cursor_ > 0; }
    bool CanRedo() const { return !open_ && cursor_ < steps_.size(); }

    // Opens a step from `before`, unless one is open; what could be redone
    // is dropped. `start`: where the step's piece floats at first.
    void Begin(WindowState before, PieceOrigin origin = PieceOrigin::Cut, PiecePlace start = {});
    // Closes the open step with `after`. `floating`: a piece still floats in
    // `after` (the step was taken back mid-way), so redoing it floats the
    // piece again and opens the step once more. Returns the state kept,
    // whose tiles the window should take back (Panel::PutBack) so that
    // it holds no second copy of pixels the history holds; nullptr when the
    // step changed nothing and was dropped.
    // `place`: where the piece ends, laid down, floating or gone.
    const WindowState* Close(WindowState after, bool floating, PiecePlace place = {});

    // The state to put back, or nullptr; the step must be closed.
    const WindowState* Undo();
    // The state to put back, or nullptr. When the redone step ended with a
    // piece floating, the step is open again: its end is still to come.
    const WindowState* Redo();

    // What a save would write now; `floating` is where the piece of the
    // open step lies (ignored while no step is open).
    Revision Now(PiecePlace floating) const;

    std::size_t Steps() const { return steps_.size(); }
    std::size_t Undoable() const { return cursor_; }
    // Bytes of the tiles the history holds that the newest state does not:
    // the history's own cost. Counted at each close; a tile is counted in
    // the newest state that holds it at its place.
    std::uint64_t HeldBytes() const { return held_; }
    std::uint64_t Budget() const { return budget_; }
    // Steps dropped for the budget since the history was cleared.
    std::size_t Dropped() const { return dropped_; }

    // Marks the history as it is, for a change that may fail midway: from
    // here on, each step the history changes or drops is kept aside until
    // the mark is dropped. Setting it costs the same however long the
    // history is; so does a change that only moves through the steps (undo,
    // redo) or adds one. One mark at a time.
    void SetMark();
    bool Marked() const { return mark_.has_value(); }
    // The history as it was when marked; the mark is gone. Needs no memory.
    void BackToMark() noexcept;
    // The mark is gone, and what it kept aside, which is let go of on a
    // thread of its own: steps dropped for the budget hold whole pictures.
    void DropMark() noexcept;
    // Returns once everything the history let go of so far is released.
    void WaitReleased();

private:
    struct Step {
        WindowState before, after;
        bool floating = false;
        std::uint64_t serial = 0;
        PieceOrigin origin = PieceOrigin::Cut;
        PiecePlace start, end;
        Revision beforeRevision; // what the window held before the step
        // Bytes each state holds that the next newer state does not.
        std::uint64_t ownBefore = 0, ownAfter = 0;
    };
    // The states in time order: before and after of each step.
    std::size_t States() const { return steps_.size() * 2; }
    WindowState& StateAt(std::size_t k) { return k % 2 ? steps_[k / 2].after : steps_[k / 2].before; }
    std::uint64_t& OwnAt(std::size_t k) { return k % 2 ? steps_[k / 2].ownAfter : steps_[k / 2].ownBefore; }
    // Counts what the newest states hold that their newer neighbours do
    // not, and drops the oldest steps beyond the budget.
    void Account();
    // The revision of the closed history with `done` steps done.
    Revision Settled(std::size_t done) const;
    // Under a mark: steps_[from ...] are about to change or go, so the mark
    // keeps a copy of those it does not hold yet.
    void KeepFrom(std::size_t from);
    // Drops the oldest step, which the mark keeps if it holds no copy.
    void DropOldest();

    // What BackToMark puts back. Indices count steps as they were when
    // marked: steps_[i] was step i + shifted then.
    struct Mark {
        std::size_t cursor = 0;
        bool open = false;
        std::uint64_t budget = 0, held = 0, serial = 0;
        std::size_t dropped = 0;
        std::size_t shifted = 0;  // oldest steps dropped since
        std::size_t keptFrom = 0; // the steps from here on are in `tail`
        std::vector<Step> oldest; // the first of those dropped, as they were
        std::vector<Step> tail;   // steps keptFrom ... as they were
    };

    std::vector<std::size_t> picturePanels_;
    std::vector<Step> steps_;
    std::size_t cursor_ = 0; // steps done; steps_[cursor_ ...] can be redone
    bool open_ = false;      // steps_[cursor_ - 1] is under way
    std::uint64_t budget_ = 0;
    std::uint64_t held_ = 0;
    std::size_t dropped_ = 0;
    std::uint64_t serial_ = 0; // the last step's serial number, never reused
    std::optional<Mark> mark_;
};
