#include "toolkit/internal/parallel.h"

#include <QThreadPool>

#include <algorithm>
#include <latch>

namespace tk {

namespace {

// Below this a thread costs more to wake than it saves.
constexpr std::int64_t kParallelPixels = 1 << 20;
// Memory, not arithmetic, limits these loops: more threads only contend.
constexpr int kMaxThreads = 4;

} // namespace

void ForEachInParallel(std::size_t n, std::int64_t pixels, const std::function<void(std::size_t)>& f)
{
    // Asked once: the count is a system call.
    static const int available = std::min(kMaxThreads, QThread::idealThreadCount());
    const int threads = std::min(available, int(std::min<std::size_t>(n, 64)));
    if (pixels < kParallelPixels || threads < 2) {
        for (std::size_t i = 0; i < n; ++i)
            f(i);
        return;
    }
    // A pool of our own: work queued behind other users of the global pool
    // would hold the interface thread waiting.
    static QThreadPool pool;
    // Contiguous runs of tiles, one a thread; this thread takes the first.
    const std::size_t per = (n + std::size_t(threads) - 1) / std::size_t(threads);
    const std::size_t runs = (n + per - 1) / per;
    std::latch done(std::ptrdiff_t(runs - 1));
    auto run = [&](std::size_t r) {
        const std::size_t end = std::min(n, (r + 1) * per);
        for (std::size_t i = r * per; i < end; ++i)
            f(i);
    };
    for (std::size_t r = 1; r < runs; ++r)
        pool.start([&, r] {
            run(r);
            done.count_down();
        });
    run(0);
    done.wait();
}

} // namespace tk
