// SPDX-License-Identifier: MIT
#include "editor/clipboard/backgroundpng.h"

#include "toolkit/backgroundloops.h"
#include "toolkit/bmpencoder.h"
#include "toolkit/pngencoder.h"

#include <QCoreApplication>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

struct BackgroundPng::Job {
    Job(std::shared_ptr<SharedView> v, ViewAlphaSources a, Encoding e)
        : view(std::move(v)), alpha(std::move(a)), encoding(e)
    {
        view->Join();
    }

    const std::shared_ptr<SharedView> view;
    const ViewAlphaSources alpha;
    const Encoding encoding;
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false}; // the thread has nothing left to do
    mutable std::mutex m;
    mutable std::condition_variable made;
    bool ready = false; // under m
    QByteArray png;     // under m until ready, then read-only
    std::thread thread;

    void Make();
    bool Stopped() const { return stop.load(std::memory_order_relaxed); }
};

namespace {

// Threads of stopped copies, joined once they have finished: at the next
// copy, or all of them as the application object goes, before the
// program's statics (the thread pool they use among them). A copy let go
// after that waits for its own thread.
struct Stopped {
    std::mutex m;
    std::vector<std::pair<std::thread, std::shared_ptr<const void>>> threads;
    bool closed = false;

    ~Stopped() { JoinAll(); }

    void JoinAll()
    {
        std::vector<std::pair<std::thread, std::shared_ptr<const void>>> all;
        {
            std::lock_guard lock(m);
            all.swap(threads);
        }
        for (auto& t : all)
            t.first.join();
    }
};

Stopped& TheStopped()
{
    static Stopped stopped;
    return stopped;
}

std::atomic<int> g_threads{0};

// The tests' hold on the work (BackgroundPng::HoldWork).
struct WorkHold {
    std::mutex m;
    std::condition_variable released;
    bool held = false;
};

WorkHold& TheHold()
{
    static WorkHold hold;
    return hold;
}

void JoinAtExit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (QCoreApplication::instance())
            qAddPostRoutine([] {
                Stopped& stopped = TheStopped();
                stopped.JoinAll();
                std::lock_guard lock(stopped.m);
                stopped.closed = true;
            });
    });
}

} // namespace

void BackgroundPng::Job::Make()
{
    // Each step looks whether the copy is still wanted; the encode is told
    // to stop between its bands.
    QByteArray bytes;
    {
        WorkHold& hold = TheHold();
        std::unique_lock lock(hold.m);
        hold.released.wait(lock, [&] { return !hold.held || Stopped(); });
    }
    try {
        // The opaque image is kept only once a client asks for it.
        const QImage image = Stopped() ? QImage() : view->Take();
        if (encoding == Encoding::OpaqueBmp) {
            if (!Stopped())
                bytes = tk::EncodeBmp(image, [this] { return Stopped(); });
        } else if (!Stopped() && !image.isNull()) {
            const QImage withAlpha = ViewWithAlpha(image, alpha);
            if (!Stopped())
                bytes = tk::EncodePng(
                    withAlpha, {}, [this](int, int) { return Stopped() ? tk::PngGoOn::Stop : tk::PngGoOn::Yes; });
        }
    } catch (const tk::PngStopped&) {
    } catch (const std::bad_alloc&) {
    }
    view->Done();
    {
        std::lock_guard lock(m);
        png = std::move(bytes);
        ready = true;
    }
    made.notify_all();
}

BackgroundPng::BackgroundPng(tk::StdPicture view, ViewAlphaSources alpha, Encoding encoding)
    : BackgroundPng(std::make_shared<SharedView>(std::move(view)), std::move(alpha), encoding)
{
}

BackgroundPng::BackgroundPng(std::shared_ptr<SharedView> view, ViewAlphaSources alpha, Encoding encoding)
    : job_(std::make_shared<Job>(std::move(view), std::move(alpha), encoding))
{
    JoinAtExit();
    try {
        g_threads.fetch_add(1);
        job_->thread = std::thread([job = job_] {
            const tk::BackgroundLoops background; // the window's own loops never wait for these
            job->Make();
            job->finished.store(true);
            g_threads.fetch_sub(1);
        });
    } catch (const std::system_error&) {
        g_threads.fetch_sub(1); // made on the first request instead
    }
}

BackgroundPng::~BackgroundPng()
{
    {
        WorkHold& hold = TheHold();
        std::lock_guard lock(hold.m);
        job_->stop.store(true);
    }
    TheHold().released.notify_all();
    if (!job_->thread.joinable())
        return;
    std::thread mine = std::move(job_->thread);
    Stopped& stopped = TheStopped();
    {
        std::lock_guard lock(stopped.m);
        // Those that have finished are joined now, which costs nothing.
        auto& all = stopped.threads;
        for (auto it = all.begin(); it != all.end();) {
            if (static_cast<const Job*>(it->second.get())->finished.load()) {
                it->first.join();
                it = all.erase(it);
            } else {
                ++it;
            }
        }
        if (!stopped.closed) {
            try {
                all.emplace_back(std::move(mine), job_);
            } catch (const std::bad_alloc&) {
            }
        }
    }
    // Past the application's end, or no room to keep it: waited for here.
    if (mine.joinable())
        mine.join();
}

bool BackgroundPng::Ready() const
{
    std::lock_guard lock(job_->m);
    return job_->ready;
}

bool BackgroundPng::WaitFor(std::chrono::milliseconds most) const
{
    if (!job_->thread.joinable())
        return Ready();
    std::unique_lock lock(job_->m);
    return job_->made.wait_for(lock, most, [this] { return job_->ready; });
}

const QByteArray& BackgroundPng::Bytes()
{
    Job& job = *job_;
    {
        std::unique_lock lock(job.m);
        if (job.thread.joinable())
            job.made.wait(lock, [&] { return job.ready; });
        if (job.ready && !job.png.isEmpty())
            return job.png;
    }
    // No thread to make it, or no memory when it was made: made here.
    if (job.thread.joinable())
        job.thread.join();
    {
        std::lock_guard lock(job.m);
        job.ready = false;
    }
    job.Make();
    return job.png;
}

int BackgroundPng::Threads()
{
    return g_threads.load();
}

void BackgroundPng::JoinStopped()
{
    TheStopped().JoinAll();
}

void BackgroundPng::HoldWork(Hold hold)
{
    WorkHold& h = TheHold();
    {
        std::lock_guard lock(h.m);
        h.held = hold == Hold::On;
    }
    h.released.notify_all();
}
