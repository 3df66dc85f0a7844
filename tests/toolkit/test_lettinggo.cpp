// SPDX-License-Identifier: MIT
// What is handed over to be let go of goes, on another thread, and all of
// it; what is still held elsewhere stays.

#include "toolkit/lettinggo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Says on which thread it went.
struct Goes {
    std::shared_ptr<std::atomic<bool>> elsewhere;
    std::thread::id here;
    Goes(std::shared_ptr<std::atomic<bool>> e) : elsewhere(std::move(e)), here(std::this_thread::get_id()) {}
    Goes(Goes&& o) noexcept = default;
    ~Goes()
    {
        if (elsewhere)
            elsewhere->store(std::this_thread::get_id() != here);
    }
};

} // namespace

TEST(LettingGo, HandedOverGoesOnAnotherThreadAndSharedStays)
{
    auto elsewhere = std::make_shared<std::atomic<bool>>(false);
    tk::LetGoInBackground(Goes(elsewhere));
    std::vector<std::weak_ptr<int>> gone;
    const auto kept = std::make_shared<int>(7);
    for (int i = 0; i < 100; ++i) {
        auto p = std::make_shared<int>(i);
        gone.push_back(p);
        tk::LetGoInBackground(std::shared_ptr<const void>(std::move(p)));
    }
    tk::LetGoInBackground(std::shared_ptr<const void>(kept));
    tk::LetGoneSoFar();
    EXPECT_TRUE(elsewhere->load());
    for (const auto& w : gone)
        EXPECT_TRUE(w.expired());
    EXPECT_EQ(kept.use_count(), 1);
    EXPECT_EQ(*kept, 7);
}
