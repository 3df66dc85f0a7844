// SPDX-License-Identifier: MIT
#include "toolkit/internal/parallel.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tk {

namespace {

// Below this a thread costs more to wake than it saves.
constexpr std::int64_t kParallelPixels = 1 << 20;
// The machine's threads, to a bound: memory limits these loops, but one
// core alone cannot fill the memory bus, and all of them together move
// more than eight (a 15-thread memcpy is 1.2-1.3x an 8-thread one). The
// bound keeps a machine of hundreds of threads from waking them all for
// one picture.
constexpr int kMaxThreads = 64;
// Runs a thread when they are short: enough for the free threads to take
// over a held-up one's share, few enough that taking one costs little.
constexpr std::size_t kShortRuns = 8;

// A few threads of our own: work queued behind other users of Qt's global
// pool would hold the interface thread waiting. The calling thread takes
// part in every batch and takes whatever no helper has, so a batch finishes
// even where no helper could be started (address space or thread limits):
// nothing ever waits for a thread that does not exist. A thread working for
// a batch (a helper, or the caller while its batch runs) runs any loop it
// starts itself: a second batch would wait for the first, which waits for
// it.
class Helpers {
public:
    // The pool of the calling thread's lane: one batch at a time runs on
    // each, so background work has a pool of its own.
    static Helpers& Get()
    {
        if (lane_ == Lane::Background) {
            static Helpers background;
            return background;
        }
        static Helpers helpers;
        return helpers;
    }

    static Lane CurrentLane() { return lane_; }
    static Lane SetLane(Lane lane) { return std::exchange(lane_, lane); }

    ~Helpers()
    {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

    // Calls run(r) for every r in [0, runs), spread over up to `helpers`
    // helper threads and this one; returns when all are done, raising the
    // first exception any of them raised.
    void Run(std::size_t runs, int helpers, const std::function<void(std::size_t)>& run)
    {
        std::lock_guard batchLock(batch_);
        const Working working;
        Start(helpers);
        {
            std::lock_guard lock(m_);
            job_ = &run;
            next_ = 1; // the first run is the caller's own
            total_ = runs;
            done_ = 0;
            error_ = nullptr;
        }
        wake_.notify_all();
        std::unique_lock lock(m_);
        // However many helpers there are, the caller takes part: work that
        // waits for it to start (a nested loop, say) is not held up.
        RunOne(lock, 0);
        TakePart(lock);
        finished_.wait(lock, [&] { return done_ == total_; });
        job_ = nullptr;
        if (error_)
            std::rethrow_exception(std::exchange(error_, nullptr));
    }

    // This thread works for a batch now.
    static bool OnWorker() { return onWorker_; }

private:
    // Marks the calling thread as working for its batch until the batch
    // ends.
    struct Working {
        Working() : was(std::exchange(onWorker_, true)) {}
        ~Working() { onWorker_ = was; }
        Working(const Working&) = delete;
        Working& operator=(const Working&) = delete;
        bool was;
    };

    // Starts helpers up to `wanted`; one that cannot be started is done
    // without.
    void Start(int wanted)
    {
        while (int(threads_.size()) < wanted && !startFailed_) {
            try {
                threads_.emplace_back([this] { Serve(); });
            } catch (const std::exception&) { // no thread (system_error) or no room to keep it (bad_alloc)
                startFailed_ = true;          // tried again by no later batch: each try costs a system call
            }
        }
    }

    // Runs unclaimed runs of the batch until none is left. `lock` is held
    // between runs.
    void TakePart(std::unique_lock<std::mutex>& lock)
    {
        while (job_ && next_ < total_)
            RunOne(lock, next_++);
    }

    // Runs run r of the batch; `lock` is held before and after, not while
    // it runs.
    void RunOne(std::unique_lock<std::mutex>& lock, std::size_t r)
    {
        const auto* job = job_;
        lock.unlock();
        std::exception_ptr error;
        try {
            (*job)(r);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        if (error && !error_)
            error_ = error;
        if (++done_ == total_)
            finished_.notify_all();
    }

    void Serve()
    {
        onWorker_ = true;
        std::unique_lock lock(m_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || (job_ && next_ < total_); });
            if (stop_)
                return;
            TakePart(lock);
        }
    }

    std::mutex batch_; // one batch at a time
    std::mutex m_;
    std::condition_variable wake_, finished_;
    const std::function<void(std::size_t)>* job_ = nullptr;
    std::size_t next_ = 0, total_ = 0, done_ = 0;
    std::exception_ptr error_;
    std::vector<std::thread> threads_;
    bool startFailed_ = false;
    bool stop_ = false;
    static inline thread_local bool onWorker_ = false;
    static inline thread_local Lane lane_ = Lane::Interface;
};

std::atomic<int> g_held{0}; // 0: not held

int MachineThreads()
{
    // Asked once: the count is a system call.
    static const int threads = std::clamp(QThread::idealThreadCount(), 1, kMaxThreads);
    return threads;
}

} // namespace

Lane CurrentLane()
{
    return Helpers::CurrentLane();
}

Lane SetLane(Lane lane)
{
    return Helpers::SetLane(lane);
}

int BatchThreads()
{
    const int held = g_held.load(std::memory_order_relaxed);
    return held > 0 ? std::min(held, MachineThreads()) : MachineThreads();
}

void HoldThreadsTo(int n)
{
    g_held.store(std::max(0, n), std::memory_order_relaxed);
}

void ForEachInParallel(std::size_t n, std::int64_t pixels, const std::function<void(std::size_t)>& f, Runs split)
{
    const int threads = std::min(BatchThreads(), int(std::min<std::size_t>(n, kMaxThreads)));
    // Work started from inside a batch stays on its thread rather than wait
    // for that batch to end.
    if (pixels < kParallelPixels || threads < 2 || Helpers::OnWorker()) {
        for (std::size_t i = 0; i < n; ++i)
            f(i);
        return;
    }
    // Contiguous runs of tiles, one a thread, or kShortRuns a thread.
    const std::size_t wanted = std::size_t(threads) * (split == Runs::Short ? kShortRuns : 1);
    const std::size_t per = (n + wanted - 1) / wanted;
    const std::size_t runs = (n + per - 1) / per;
    Helpers::Get().Run(runs, threads - 1, [&](std::size_t r) {
        const std::size_t end = std::min(n, (r + 1) * per);
        for (std::size_t i = r * per; i < end; ++i)
            f(i);
    });
}

} // namespace tk
