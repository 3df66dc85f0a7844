#include "editor/history.h"

#include <algorithm>
#include <utility>

void History::Clear(std::uint64_t budgetBytes)
{
    steps_.clear();
    cursor_ = 0;
    open_ = false;
    budget_ = budgetBytes;
    held_ = 0;
}

void History::Begin(WindowState before)
{
    if (open_)
        return;
    steps_.resize(cursor_);
    steps_.push_back(Step{std::move(before), {}, false});
    cursor_ = steps_.size();
    open_ = true;
}

void History::Close(WindowState after, bool floating)
{
    if (!open_)
        return;
    open_ = false;
    steps_.resize(cursor_); // nothing beyond an open step can be redone
    Step& step = steps_.back();
    step.after = std::move(after);
    step.floating = floating;
    step.ownAfter = 0;

    tk::TileSharing sharing;
    const std::vector<std::size_t> different = step.before.ShareEqualTiles(step.after, sharing);
    const bool pictureChanged = std::any_of(picturePanels_.begin(), picturePanels_.end(), [&](std::size_t p) {
        return p < different.size() && different[p] != 0;
    });
    if (!pictureChanged && !floating) {
        // Nothing of the picture changed (a piece put down where it was
        // cut out, a paste discarded): no step to undo.
        steps_.pop_back();
        cursor_ = steps_.size();
        held_ = 0;
        if (!steps_.empty())
            Account(States() - 1);
        return;
    }
    Account(ShareBackwards(sharing));
}

std::size_t History::ShareBackwards(tk::TileSharing& sharing)
{
    // The newest step's before has just shared with its after; each older
    // state shares with its newer neighbour for as long as that neighbour
    // changed, since only then can the older one hold tiles it gave up.
    std::size_t k = States() - 2;
    std::size_t oldest = k;
    while (k > 0) {
        const std::size_t before = sharing.Replaced();
        StateAt(k - 1).ShareEqualTiles(StateAt(k), sharing);
        --k;
        if (sharing.Replaced() == before)
            break;
        oldest = k;
    }
    return oldest;
}

void History::Account(std::size_t from)
{
    // A state's own tiles are those its newer neighbour does not hold; the
    // newest state is the window itself and costs the history nothing.
    const std::size_t last = States() - 1;
    OwnAt(last) = 0;
    for (std::size_t k = from > 0 ? from - 1 : 0; k < last; ++k)
        OwnAt(k) = StateAt(k).BytesBeyond(StateAt(k + 1).Tiles());
    held_ = 0;
    for (std::size_t k = 0; k < States(); ++k)
        held_ += OwnAt(k);
    while (held_ > budget_ && steps_.size() > 1) {
        held_ -= steps_.front().ownBefore + steps_.front().ownAfter;
        steps_.erase(steps_.begin());
        --cursor_;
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
