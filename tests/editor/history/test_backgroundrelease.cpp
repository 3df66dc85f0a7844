// SPDX-License-Identifier: MIT
// Letting go on a thread of its own: everything handed over is let go, on
// another thread than the one that handed it over, and none of it is left
// when the releaser goes.
#include "editor/history/backgroundrelease.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Tells, when it goes, on which thread it went.
struct Watched {
    std::mutex* m;
    std::vector<std::thread::id>* ids;
    std::atomic<int>* gone;
    Watched(std::mutex& m_, std::vector<std::thread::id>& ids_, std::atomic<int>& gone_)
        : m(&m_), ids(&ids_), gone(&gone_)
    {
    }
    Watched(Watched&& o) noexcept : m(o.m), ids(o.ids), gone(o.gone) { o.gone = nullptr; }
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched&) = delete;
    Watched& operator=(Watched&&) = delete;
    ~Watched()
    {
        if (!gone)
            return; // moved from
        const std::lock_guard<std::mutex> lock(*m);
        ids->push_back(std::this_thread::get_id());
        ++*gone;
    }
};

} // namespace

TEST(BackgroundRelease, LetsGoOfEverythingOnAnotherThread)
{
    std::mutex m;
    std::vector<std::thread::id> ids;
    std::atomic<int> gone{0};
    {
        BackgroundRelease release;
        for (int k = 0; k < 50; ++k)
            release.Hand(Watched(m, ids, gone));
        release.Wait();
        EXPECT_EQ(gone.load(), 50);
        for (int k = 0; k < 5; ++k)
            release.Hand(Watched(m, ids, gone));
    } // the rest goes with the releaser
    EXPECT_EQ(gone.load(), 55);
    ASSERT_EQ(ids.size(), 55u);
    for (const std::thread::id id : ids)
        EXPECT_NE(id, std::this_thread::get_id());
}
