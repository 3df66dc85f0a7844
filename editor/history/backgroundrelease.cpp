// SPDX-License-Identifier: MIT
#include "editor/history/backgroundrelease.h"

#include <exception>

// Objects queued under m_ are destroyed by one worker thread, started by the first Take, which
// swaps out the whole list and frees it unlocked. On stop_ the thread still empties the list
// before it ends.
BackgroundRelease::~BackgroundRelease()
{
    {
        const std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    waiting_.clear(); // what no thread took
}

void BackgroundRelease::Take(std::shared_ptr<void> held) noexcept
{
    std::unique_lock<std::mutex> lock(m_);
    try {
        if (!thread_.joinable())
            thread_ = std::thread([this] { Serve(); });
        waiting_.push_back(std::move(held));
    } catch (const std::exception&) {
        // No thread (system_error) or no room in the list (bad_alloc): let
        // go here, outside the lock.
        lock.unlock();
        // A push_back that throws leaves held untouched, so it still owns the object.
        held.reset();
        return;
    }
    lock.unlock();
    wake_.notify_one();
}

void BackgroundRelease::Wait()
{
    std::unique_lock<std::mutex> lock(m_);
    // An empty list is not enough: Serve may have swapped it out and still be freeing the batch.
    idle_.wait(lock, [&] { return waiting_.empty() && !releasing_; });
}

void BackgroundRelease::Serve()
{
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !waiting_.empty(); });
        if (waiting_.empty() && stop_)
            return;
        std::vector<std::shared_ptr<void>> batch;
        batch.swap(waiting_);
        releasing_ = true;
        lock.unlock();
        // Destructors run without m_, so Take need not wait for them.
        batch.clear();
        lock.lock();
        releasing_ = false;
        idle_.notify_all();
    }
}
