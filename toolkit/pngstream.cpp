// SPDX-License-Identifier: MIT
#include "toolkit/pngstream.h"

#include "toolkit/internal/pngbands.h"

#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tk {

namespace {

bool Streamable(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_Grayscale8: return true;
    case QImage::Format_Mono: return image.colorCount() == 2;
    default: return false;
    }
}

const QImage& Checked(const QImage& image)
{
    // Any other picture is converted to a copy for its rows, which would
    // not see the rows written later.
    if (image.isNull() || !Streamable(image))
        throw std::invalid_argument("a streamed PNG needs a picture whose rows it reads in place");
    return image;
}

// Whether a thread taking bands waits for rows, or leaves when no band is
// ready.
enum class Waits { ForRows, Never };

} // namespace

struct PngStream::State {
    explicit State(const QImage& picture, PngBands asked)
        : image(Checked(picture)), rows(image), bands(PlanBands(rows, asked))
    {
    }

    // Deflates band after band as their rows become final; returns once
    // every band is taken or the stream stops, or, with Waits::Never, as
    // soon as no band is ready.
    void Work(Waits waits)
    {
        std::unique_lock lock(m);
        for (;;) {
            const auto ready = [&] { return next < bands.size() && bands[next].end <= rowsDone; };
            if (waits == Waits::ForRows)
                wake.wait(lock, [&] { return stop || next == bands.size() || ready(); });
            if (stop || !ready())
                return;
            const std::size_t i = next++;
            if (next == bands.size())
                wake.notify_all(); // no band left: the others leave
            lock.unlock();
            std::exception_ptr failed;
            try {
                EncodeBand(rows, bands[i], i + 1 == bands.size());
            } catch (...) {
                failed = std::current_exception();
            }
            lock.lock();
            if (failed && !error) {
                error = failed;
                stop = true;
                wake.notify_all();
            }
            if (++done == bands.size())
                finished.notify_all();
        }
    }

    void Start()
    {
        // The thread making the rows is busy too; the one handing them here
        // only now and then, until it takes part at the end.
        const int wanted = std::clamp(QThread::idealThreadCount() - 1, 1, int(bands.size()));
        for (int t = 0; t < wanted; ++t) {
            try {
                threads.emplace_back([this] { Work(Waits::ForRows); });
            } catch (const std::exception&) {
                break; // fewer threads, or none: Finish deflates the rest
            }
        }
    }

    void Stop()
    {
        {
            const std::lock_guard lock(m);
            stop = true;
        }
        wake.notify_all();
        for (std::thread& t : threads)
            t.join();
        threads.clear();
    }

    QImage image;
    PngRows rows;
    std::vector<PngBand> bands;
    std::mutex m;
    std::condition_variable wake, finished;
    int rowsDone = 0;
    std::size_t next = 0, done = 0; // bands taken, bands deflated
    bool stop = false;
    std::exception_ptr error;
    std::vector<std::thread> threads;
};

PngStream::PngStream(const QImage& image, PngBands bands) : s_(std::make_unique<State>(image, bands))
{
    s_->Start();
}

PngStream::~PngStream()
{
    s_->Stop();
}

void PngStream::RowsDone(int rows)
{
    State& s = *s_;
    const std::lock_guard lock(s.m);
    if (rows <= s.rowsDone)
        return;
    // One thread woken for each band these rows complete.
    for (std::size_t i = s.next; i < s.bands.size() && s.bands[i].end <= rows; ++i)
        if (s.bands[i].end > s.rowsDone)
            s.wake.notify_one();
    s.rowsDone = std::min(rows, s.rows.Height());
}

QByteArray PngStream::Finish()
{
    RowsDone(s_->rows.Height());
    s_->Work(Waits::Never);
    {
        std::unique_lock lock(s_->m);
        s_->finished.wait(lock, [&] { return s_->done == s_->bands.size() || s_->error; });
    }
    s_->Stop();
    if (s_->error)
        std::rethrow_exception(s_->error);
    return JoinBands(s_->rows, s_->image, s_->bands);
}

} // namespace tk
