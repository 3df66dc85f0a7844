// SPDX-License-Identifier: MIT
#include "toolkit/lettinggo.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace tk {

namespace {

// A single worker thread drops shared references taken from a queue, so whatever destruction
// follows runs there. A caller moves its reference in under the mutex and wakes the worker. The
// thread starts at the first hand-over; where it cannot start, the caller lets go itself. Counts
// of references handed over and dropped tell a waiter when its share is gone.
class LettingGo {
public:
    ~LettingGo()
    {
        {
            const std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    // False when no thread can take it.
    bool Hand(std::shared_ptr<const void>& held)
    {
        std::unique_lock<std::mutex> lock(m_);
        if (!Started())
            return false;
        try {
            queue_.push_back(std::move(held));
        } catch (const std::bad_alloc&) {
            return false;
        }
        ++handed_;
        lock.unlock();
        wake_.notify_one();
        return true;
    }

    void WaitForAll()
    {
        std::unique_lock<std::mutex> lock(m_);
        // Fixes the target on entry, so later hand-overs don't prolong the wait: with 5 handed
        // over and 3 freed, it ends at 5 even if 2 more arrive.
        const unsigned long long until = handed_;
        gone_.wait(lock, [&] { return freed_ >= until || !thread_.joinable(); });
    }

private:
    bool Started()
    {
        if (thread_.joinable())
            return true;
        if (tried_)
            return false;
        // Set before the attempt, so a failed start is final and later calls return false at once.
        tried_ = true;
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    void Run()
    {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            if (queue_.empty())
                return; // stopping, and nothing is left
            std::shared_ptr<const void> held = std::move(queue_.front());
            queue_.pop_front();
            // Dropped unlocked, so a long destruction doesn't hold up callers in Hand; freed_
            // rises only afterwards.
            lock.unlock();
            held.reset();
            lock.lock();
            ++freed_;
            gone_.notify_all();
        }
    }

    std::mutex m_;
    std::condition_variable wake_, gone_;
    std::deque<std::shared_ptr<const void>> queue_;
    unsigned long long handed_ = 0, freed_ = 0;
    bool stop_ = false;
    bool tried_ = false;
    std::thread thread_;
};

LettingGo& Instance()
{
    static LettingGo instance;
    return instance;
}

} // namespace

void LetGoInBackground(std::shared_ptr<const void> held) noexcept
{
    if (!held || !Instance().Hand(held))
        held.reset();
}

void LetGoneSoFar()
{
    Instance().WaitForAll();
}

} // namespace tk
