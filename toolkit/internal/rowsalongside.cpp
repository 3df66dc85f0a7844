// SPDX-License-Identifier: MIT
#include "toolkit/internal/rowsalongside.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace tk::load {

namespace {

// Shared by the two threads: m guards made, ended and error, while stop is read and written
// without it.
struct Handover {
    std::mutex m;
    std::condition_variable cv;
    int made = 0;       // rows 0 .. made - 1 may be handed on
    bool ended = false; // the making thread has nothing more to say
    std::exception_ptr error;
    std::atomic<bool> stop{false};
};

void Make(Handover& h, int rows, int batch, const std::function<void(int)>& make,
          const std::function<void()>& finish)
{
    try {
        int told = 0;
        for (int k = 0; k < rows; ++k) {
            if (h.stop.load(std::memory_order_relaxed))
                break;
            make(k);
            // Waking the reader once a batch keeps locking rare. With 10 rows and a batch of 4,
            // made becomes 4, 8, then 10.
            if (k + 1 - told >= batch || k + 1 == rows) {
                told = k + 1;
                const std::lock_guard<std::mutex> lock(h.m);
                h.made = told;
                h.cv.notify_one();
            }
        }
        if (!h.stop.load(std::memory_order_relaxed))
            finish();
    } catch (...) {
        // If make throws at row 6 with a batch of 4, made stays 4, so rows 4 and 5 are never
        // handed on.
        const std::lock_guard<std::mutex> lock(h.m);
        h.error = std::current_exception();
    }
    const std::lock_guard<std::mutex> lock(h.m);
    h.ended = true;
    h.cv.notify_one();
}

// Stops and waits for the making thread however this one leaves.
class Joined {
public:
    Joined(Handover& h, std::thread& t) : h_(h), t_(t) {}
    ~Joined()
    {
        // Set before the join, so that when handOn throws the wait lasts at most the row or finish
        // under way.
        h_.stop.store(true, std::memory_order_relaxed);
        t_.join();
    }
    Joined(const Joined&) = delete;
    Joined& operator=(const Joined&) = delete;

private:
    Handover& h_;
    std::thread& t_;
};

} // namespace

void RowsAlongside(int rows, int batch, const std::function<void(int)>& make, const std::function<void()>& finish,
                   const std::function<void(int)>& handOn)
{
    Handover h;
    std::thread maker;
    try {
        maker = std::thread([&] { Make(h, rows, batch, make, finish); });
    } catch (const std::system_error&) {
        // No thread started, so no row has been made yet and the whole job can run here.
        for (int k = 0; k < rows; ++k) {
            make(k);
            handOn(k);
        }
        finish();
        return;
    }
    std::exception_ptr error;
    {
        const Joined joined(h, maker);
        int done = 0;
        for (;;) {
            int made = 0;
            bool ended = false;
            {
                std::unique_lock<std::mutex> lock(h.m);
                h.cv.wait(lock, [&] { return h.made > done || h.ended; });
                made = h.made;
                ended = h.ended;
            }
            // Runs without the lock, so the maker can go on making rows meanwhile.
            for (; done < made; ++done)
                handOn(done);
            // made was read under the same lock as ended, so it was final and nothing is left to
            // hand on.
            if (ended)
                break;
        }
        error = h.error;
    }
    // Raised only after the join, on the caller's thread.
    if (error)
        std::rethrow_exception(error);
}

} // namespace tk::load
