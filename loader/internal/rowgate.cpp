// SPDX-License-Identifier: MIT
#include "loader/internal/rowgate.h"

namespace tk::load {

bool RowGate::Room(int k)
{
    // The maker's own copy of taken_ spares the lock. It can only lag behind, which errs towards
    // waiting: with a ring of 8 and nothing taken, rows 0 to 7 pass here and row 8 waits for row
    // 0.
    if (k - takenSeen_ < ring_)
        return true;
    std::unique_lock<std::mutex> lock(m_);
    made_ = madeLocal_; // tell what is made before waiting on it being taken
    changed_.notify_all();
    changed_.wait(lock, [&] { return k - taken_ < ring_ || stopped_; });
    takenSeen_ = taken_;
    return !stopped_;
}

void RowGate::Made(int k)
{
    madeLocal_ = k + 1;
    // Only the maker writes made_, so it may read it here without the lock.
    if (madeLocal_ - made_ < batch_)
        return;
    const std::lock_guard<std::mutex> lock(m_);
    made_ = madeLocal_;
    takenSeen_ = taken_;
    changed_.notify_all();
}

void RowGate::End(std::exception_ptr error)
{
    const std::lock_guard<std::mutex> lock(m_);
    made_ = madeLocal_;
    error_ = std::move(error);
    ended_ = true;
    changed_.notify_all();
}

void RowGate::Await(int k)
{
    if (k < madeSeen_)
        return;
    std::unique_lock<std::mutex> lock(m_);
    taken_ = takenLocal_; // tell what is taken before waiting on more
    changed_.notify_all();
    changed_.wait(lock, [&] { return k < made_ || ended_; });
    madeSeen_ = made_;
    // The error waits until the rows made before it are used up: if the maker failed after row 4,
    // Await(4) returns and Await(5) throws.
    if (k >= made_) {
        if (error_)
            std::rethrow_exception(error_);
        throw std::logic_error("a row was awaited that is never made");
    }
}

void RowGate::Taken(int k)
{
    takenLocal_ = k + 1;
    if (takenLocal_ - taken_ < batch_)
        return;
    const std::lock_guard<std::mutex> lock(m_);
    taken_ = takenLocal_;
    madeSeen_ = made_;
    changed_.notify_all();
}

void RowGate::AwaitEnd()
{
    std::unique_lock<std::mutex> lock(m_);
    // Tells of the last, partly filled batch, or a maker waiting in Room might never reach its
    // end.
    taken_ = takenLocal_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return ended_; });
    if (error_)
        std::rethrow_exception(error_);
}

void RowGate::Stop()
{
    const std::lock_guard<std::mutex> lock(m_);
    stopped_ = true;
    changed_.notify_all();
}

} // namespace tk::load
