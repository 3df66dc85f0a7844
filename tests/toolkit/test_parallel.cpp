// SPDX-License-Identifier: MIT
// The toolkit's thread pool: every index once, and a loop started from
// inside another one finishes instead of waiting for workers that are busy
// with the outer loop.

#include "toolkit/internal/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Well above the size from which the work is spread over threads.
constexpr std::int64_t kManyPixels = std::int64_t(1) << 24;

// Runs `work` on a thread of its own and says whether it ended within a
// generous bound; a loop that waits for itself then fails the test instead
// of hanging it. The thread is left behind on a timeout.
template <typename Work>
bool EndsInTime(Work work)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    std::thread([done, work] {
        work();
        done->set_value();
    }).detach();
    return ended.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
}

TEST(Parallel, CallsEveryIndexOnce)
{
    // Counts that do and do not divide into the runs.
    for (const tk::Runs runs : {tk::Runs::OneAThread, tk::Runs::Short})
        for (const std::size_t n : {std::size_t(1000), std::size_t(67), std::size_t(3)}) {
            SCOPED_TRACE(std::to_string(n) + (runs == tk::Runs::Short ? " in short runs" : " one run a thread"));
            std::vector<std::atomic<int>> calls(n);
            tk::ForEachInParallel(
                calls.size(), kManyPixels, [&](std::size_t i) { calls[i].fetch_add(1); }, runs);
            for (std::size_t i = 0; i < calls.size(); ++i)
                EXPECT_EQ(calls[i].load(), 1) << i;
        }
}

// Each outer index, on whichever worker runs it, starts an inner loop of
// its own. The helpers' outer indices wait (bounded) until the calling
// thread has taken one too, so the calling thread, which takes part in its
// own loop, surely starts an inner loop as well.
TEST(Parallel, ALoopInsideEveryWorkerFinishes)
{
    constexpr std::size_t kOuter = 64, kInner = 64;
    struct Shared {
        std::vector<std::atomic<int>> calls = std::vector<std::atomic<int>>(kOuter * kInner);
        std::atomic<bool> callerTookPart{false};
    };
    auto shared = std::make_shared<Shared>();
    ASSERT_TRUE(EndsInTime([shared] {
        const std::thread::id caller = std::this_thread::get_id();
        tk::ForEachInParallel(kOuter, kManyPixels, [&](std::size_t i) {
            if (std::this_thread::get_id() == caller)
                shared->callerTookPart = true;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!shared->callerTookPart && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            tk::ForEachInParallel(kInner, kManyPixels,
                                  [&](std::size_t j) { shared->calls[i * kInner + j].fetch_add(1); });
        });
    })) << "a loop inside another did not finish";
    EXPECT_TRUE(shared->callerTookPart);
    for (std::size_t k = 0; k < shared->calls.size(); ++k)
        EXPECT_EQ(shared->calls[k].load(), 1) << k;
}

// The pool still spreads work after nested loops, and a loop from another
// thread waits its turn rather than mixing into one running.
TEST(Parallel, LoopsFromTwoThreadsBothFinish)
{
    auto calls = std::make_shared<std::vector<std::atomic<int>>>(2 * 4096);
    const auto half = [calls](std::size_t base) {
        return [calls, base] {
            tk::ForEachInParallel(4096, kManyPixels, [&](std::size_t i) { (*calls)[base + i].fetch_add(1); });
        };
    };
    ASSERT_TRUE(EndsInTime([half] {
        std::thread other(half(4096));
        half(0)();
        other.join();
    }));
    for (std::size_t k = 0; k < calls->size(); ++k)
        EXPECT_EQ((*calls)[k].load(), 1) << k;
}

} // namespace

namespace {

// A batch of the interface thread never waits for one running in the
// background: a background batch held in the middle leaves the pool of the
// interface lane free.
TEST(Parallel, AnInterfaceBatchDoesNotWaitForABackgroundOne)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> started{0};
    std::thread background([&] {
        const tk::Lane was = tk::SetLane(tk::Lane::Background);
        EXPECT_EQ(tk::CurrentLane(), tk::Lane::Background);
        tk::ForEachInParallel(64, kManyPixels, [&](std::size_t) {
            ++started;
            released.wait();
        });
        tk::SetLane(was);
    });
    while (started.load() == 0)
        std::this_thread::yield();
    EXPECT_EQ(tk::CurrentLane(), tk::Lane::Interface);
    std::atomic<int> calls{0};
    const bool ended = EndsInTime([&] { tk::ForEachInParallel(64, kManyPixels, [&](std::size_t) { ++calls; }); });
    release.set_value();
    background.join();
    EXPECT_TRUE(ended) << "the interface thread's batch waited for the background one";
    EXPECT_EQ(calls.load(), 64);
}

} // namespace
