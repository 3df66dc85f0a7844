// SPDX-License-Identifier: MIT
#include "loader/internal/rowsalongside.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace tk::load {

namespace {

struct Handover {
    std::mutex m;
    std::condition_variable madeMore;   // for the handing thread
    std::condition_variable handedMore; // for the making thread
    int made = 0;                       // rows 0 .. made - 1 may be handed on
    int handed = 0;                     // rows 0 .. handed - 1 have been handed on
    bool ended = false;                 // the making thread has nothing more to say
    std::exception_ptr error;
    std::atomic<bool> stop{false};
};

void Make(Handover& h, const RowsPlan& plan)
{
    try {
        int told = 0;       // rows published to the handing thread
        int handedSeen = 0; // h.handed when last looked at
        for (int k = 0; k < plan.rows; ++k) {
            if (h.stop.load(std::memory_order_relaxed))
                break;
            const bool full = k - handedSeen >= plan.ahead;
            if (k - told >= plan.batch || full) {
                std::unique_lock<std::mutex> lock(h.m);
                h.made = told = k;
                h.madeMore.notify_one();
                // Row k takes the place of row k - ahead: wait until that
                // one is handed on.
                if (full)
                    h.handedMore.wait(
                        lock, [&] { return k - h.handed < plan.ahead || h.stop.load(std::memory_order_relaxed); });
                handedSeen = h.handed;
                if (h.stop.load(std::memory_order_relaxed))
                    break;
            }
            plan.make(k);
        }
        if (!h.stop.load(std::memory_order_relaxed)) {
            {
                const std::lock_guard<std::mutex> lock(h.m);
                h.made = plan.rows;
                h.madeMore.notify_one();
            }
            plan.finish();
        }
    } catch (...) {
        const std::lock_guard<std::mutex> lock(h.m);
        h.error = std::current_exception();
    }
    const std::lock_guard<std::mutex> lock(h.m);
    h.ended = true;
    h.madeMore.notify_one();
}

// Stops and waits for the making thread however this one leaves.
class Joined {
public:
    Joined(Handover& h, std::thread& t) : h_(h), t_(t) {}
    ~Joined()
    {
        {
            const std::lock_guard<std::mutex> lock(h_.m);
            h_.stop.store(true, std::memory_order_relaxed);
            h_.handedMore.notify_one();
        }
        t_.join();
    }
    Joined(const Joined&) = delete;
    Joined& operator=(const Joined&) = delete;

private:
    Handover& h_;
    std::thread& t_;
};

} // namespace

void RowsAlongside(const RowsPlan& plan)
{
    Handover h;
    std::thread maker;
    try {
        maker = std::thread([&] { Make(h, plan); });
    } catch (const std::system_error&) {
        for (int k = 0; k < plan.rows; ++k) {
            plan.make(k);
            plan.handOn(k);
        }
        plan.finish();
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
                h.handed = done;
                h.handedMore.notify_one();
                h.madeMore.wait(lock, [&] { return h.made > done || h.ended; });
                made = h.made;
                ended = h.ended;
            }
            for (; done < made; ++done)
                plan.handOn(done);
            if (ended && done == made)
                break;
        }
        error = h.error;
    }
    if (error)
        std::rethrow_exception(error);
}

} // namespace tk::load
