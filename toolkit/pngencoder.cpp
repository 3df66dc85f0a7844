// SPDX-License-Identifier: MIT
#include "toolkit/pngencoder.h"

#include "toolkit/internal/parallel.h"
#include "toolkit/internal/pngbands.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace tk {

namespace {

// How often an encode with progress tells of it.
constexpr std::chrono::milliseconds kProgressEvery{30};

// Deflates every band on the toolkit's threads.
void EncodeBands(const PngRows& rows, std::vector<PngBand>& bands)
{
    ForEachInParallel(bands.size(), std::int64_t(rows.Width()) * rows.Height(),
                      [&](std::size_t i) { EncodeBand(rows, bands[i], i + 1 == bands.size()); });
}

// The same, on a thread of its own while this one tells `progress` of the
// bands done: this thread would otherwise take part in the batch and not
// come back until it ends. A stop lets the bands started finish and
// starts no other.
void EncodeBands(const PngRows& rows, std::vector<PngBand>& bands, const PngProgress& progress)
{
    const int total = int(bands.size());
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    if (progress(0, total) == PngGoOn::Stop)
        throw PngStopped{};
    std::mutex m;
    std::condition_variable finished;
    bool over = false;
    std::exception_ptr error;
    const Lane lane = CurrentLane(); // the encode's own thread works on the caller's lane
    const auto work = [&] {
        const Lane was = SetLane(lane);
        try {
            ForEachInParallel(bands.size(), std::int64_t(rows.Width()) * rows.Height(), [&](std::size_t i) {
                if (stop.load(std::memory_order_relaxed))
                    return;
                EncodeBand(rows, bands[i], i + 1 == bands.size());
                done.fetch_add(1, std::memory_order_relaxed);
            });
        } catch (...) {
            error = std::current_exception();
        }
        SetLane(was);
        std::lock_guard lock(m);
        over = true;
        finished.notify_all();
    };
    std::thread worker;
    try {
        worker = std::thread(work);
    } catch (const std::system_error&) {
        work(); // no thread to be had: the encode runs here, untold
    }
    {
        std::unique_lock lock(m);
        while (!finished.wait_for(lock, kProgressEvery, [&] { return over; })) {
            lock.unlock();
            const bool stopNow = !stop && progress(done.load(), total) == PngGoOn::Stop;
            if (stopNow)
                stop = true;
            lock.lock();
        }
    }
    if (worker.joinable())
        worker.join();
    if (error)
        std::rethrow_exception(error);
    if (stop)
        throw PngStopped{};
}

} // namespace

QByteArray EncodePng(const QImage& image, PngBands asked)
{
    if (image.isNull())
        return {};
    const PngRows rows(image);
    std::vector<PngBand> bands = PlanBands(rows, asked);
    EncodeBands(rows, bands);
    return JoinBands(rows, image, bands);
}

QByteArray EncodePng(const QImage& image, PngBands asked, const PngProgress& progress)
{
    if (!progress)
        return EncodePng(image, asked);
    if (image.isNull())
        return {};
    const PngRows rows(image);
    std::vector<PngBand> bands = PlanBands(rows, asked);
    EncodeBands(rows, bands, progress);
    return JoinBands(rows, image, bands);
}

} // namespace tk
