// SPDX-License-Identifier: MIT
#include "editor/history/history.h"

#include "toolkit/lettinggo.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>

void History::Clear(std::uint64_t budgetBytes)
{
    KeepFrom(0);
    steps_.clear();
    cursor_ = 0;
    open_ = false;
    budget_ = budgetBytes;
    held_ = 0;
    dropped_ = 0;
}

void History::Begin(WindowState before, PieceOrigin origin, PiecePlace start)
{
    if (open_)
        return;
    const Revision was = Settled(cursor_);
    KeepFrom(cursor_);
    steps_.resize(cursor_);
    Step step;
    step.before = std::move(before);
    step.serial = ++serial_;
    step.origin = origin;
    step.start = start;
    step.beforeRevision = was;
    steps_.push_back(std::move(step));
    cursor_ = steps_.size();
    open_ = true;
}

const WindowState* History::Close(WindowState after, bool floating, PiecePlace place)
{
    if (!open_)
        return nullptr;
    // The step closed and the one before it, whose count Account renews.
    KeepFrom(cursor_ >= 2 ? cursor_ - 2 : 0);
    open_ = false;
    steps_.resize(cursor_); // nothing beyond an open step can be redone
    Step& step = steps_.back();
    step.after = std::move(after);
    step.floating = floating;
    step.end = place;

    // Each state takes the tiles of the state before it wherever they are
    // known to agree, so that a tile stays in the buffer it was first stored
    // in and older states never change; the window then takes the newest
    // state's tiles back (see Form1), and every distinct tile is stored
    // once. Whether tiles agree is told from how they were made: a tile
    // still to be made by a transfer from a moved source counts as changed
    // unread, so that a whole-picture drop costs what it changed and its
    // tiles stay unmade until they are shown.
    tk::TileSharing sharing;
    if (steps_.size() > 1)
        step.before.ShareEqualTiles(steps_[steps_.size() - 2].after, sharing, tk::TileCompare::HowMade);
    const std::vector<std::size_t> different =
        step.after.ShareEqualTiles(step.before, sharing, tk::TileCompare::HowMade);
    // Only the picture itself says whether there is a step, and that is
    // read as far as needed: the first tile that differs tells it.
    const bool pictureChanged = std::any_of(picturePanels_.begin(), picturePanels_.end(), [&](std::size_t p) {
        return p < different.size() && different[p] != 0 && !step.after.SamePanel(p, step.before, sharing);
    });
    if (!pictureChanged && !floating) {
        // Nothing of the picture changed (a piece put down where it was
        // cut out, a paste discarded): no step to undo.
        steps_.pop_back();
        cursor_ = steps_.size();
        Account();
        return nullptr;
    }
    Account();
    return &steps_.back().after;
}

void History::Account()
{
    // A state's own tiles are those its newer neighbour does not hold; the
    // newest state is the window itself and costs the history nothing.
    // Only the two newest states' counts change at a close: older states
    // and their neighbours stay as they were.
    const std::size_t states = States();
    if (states > 0)
        OwnAt(states - 1) = 0;
    for (std::size_t k = states >= 3 ? states - 3 : 0; k + 1 < states; ++k)
        OwnAt(k) = StateAt(k).BytesBeyond(StateAt(k + 1));
    held_ = 0;
    for (std::size_t k = 0; k < states; ++k)
        held_ += OwnAt(k);
    while (held_ > budget_ && steps_.size() > 1) {
        held_ -= steps_.front().ownBefore + steps_.front().ownAfter;
        DropOldest();
        --cursor_;
        ++dropped_;
    }
}

const WindowState* History::Undo()
{
    if (open_ || cursor_ == 0)
        return nullptr;
    return &steps_[--cursor_].before;
}

const WindowState* History::Redo()
{
    if (open_ || cursor_ >= steps_.size())
        return nullptr;
    Step& step = steps_[cursor_++];
    open_ = step.floating;
    return &step.after;
}

Revision History::Settled(std::size_t done) const
{
    if (done == 0)
        return steps_.empty() ? Revision() : steps_.front().beforeRevision;
    const Step& step = steps_[done - 1];
    return Revision{step.serial, step.end};
}

Revision History::Now(PiecePlace floating) const
{
    if (!open_)
        return Settled(cursor_);
    const Step& step = steps_[cursor_ - 1];
    // A piece back where it was cut out writes what the window held before.
    if (step.origin != PieceOrigin::Pasted && floating == step.start)
        return step.beforeRevision;
    return Revision{step.serial, floating};
}

void History::SetMark()
{
    // Steps move between the history and its mark without allocating.
    static_assert(std::is_nothrow_move_constructible_v<Step> && std::is_nothrow_move_assignable_v<Step>);
    mark_.emplace(Mark{});
    Mark& m = *mark_;
    m.cursor = cursor_;
    m.open = open_;
    m.budget = budget_;
    m.held = held_;
    m.serial = serial_;
    m.dropped = dropped_;
    m.keptFrom = steps_.size();
}

void History::KeepFrom(std::size_t from)
{
    if (!mark_)
        return;
    Mark& m = *mark_;
    // Steps added since the mark need no copy: they go at BackToMark.
    const std::size_t first = from + m.shifted;
    if (first >= m.keptFrom)
        return;
    const auto begin = steps_.begin() + std::ptrdiff_t(from);
    // Copied apart first: a copy that runs out of memory leaves the mark
    // as it was.
    std::vector<Step> kept(begin, begin + std::ptrdiff_t(m.keptFrom - first));
    kept.insert(kept.end(), std::make_move_iterator(m.tail.begin()), std::make_move_iterator(m.tail.end()));
    m.tail = std::move(kept);
    m.keptFrom = first;
}

void History::DropOldest()
{
    if (mark_ && mark_->shifted < mark_->keptFrom)
        mark_->oldest.push_back(std::move(steps_.front()));
    steps_.erase(steps_.begin());
    if (mark_)
        ++mark_->shifted;
}

void History::DropMark() noexcept
{
    if (!mark_)
        return;
    if (!mark_->oldest.empty() || !mark_->tail.empty())
        tk::LetGoInBackground(std::move(*mark_));
    mark_.reset();
}

void History::WaitReleased()
{
    tk::LetGoneSoFar();
}

void History::BackToMark() noexcept
{
    if (!mark_)
        return;
    Mark& m = *mark_;
    // The steps untouched since the mark stay where they are; the others
    // come back around them. The vector holds as many steps as it did when
    // marked, so none of this allocates.
    const std::size_t untouched = m.keptFrom > m.shifted ? m.keptFrom - m.shifted : 0;
    steps_.erase(steps_.begin() + std::ptrdiff_t(untouched), steps_.end());
    steps_.insert(steps_.begin(), std::make_move_iterator(m.oldest.begin()),
                  std::make_move_iterator(m.oldest.end()));
    steps_.insert(steps_.end(), std::make_move_iterator(m.tail.begin()), std::make_move_iterator(m.tail.end()));
    cursor_ = m.cursor;
    open_ = m.open;
    budget_ = m.budget;
    held_ = m.held;
    serial_ = m.serial;
    dropped_ = m.dropped;
    mark_.reset();
}
