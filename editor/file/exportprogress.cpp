// SPDX-License-Identifier: MIT
#include "editor/file/exportprogress.h"

#include "toolkit/backgroundloops.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QProgressDialog>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr int kUsualDelayMs = 500;
// How often the interface thread looks how far the work is, and takes its
// events: well within a frame.
constexpr std::chrono::milliseconds kLookEvery{5};
// The bar's steps: the picture made is the first tenth.
constexpr int kScale = 1000;
constexpr int kMade = 100;

int g_delayMs = kUsualDelayMs;

} // namespace

void ExportProgress::SetDelay(int ms)
{
    g_delayMs = ms < 0 ? kUsualDelayMs : ms;
}

ExportProgress::ExportProgress(QWidget* window, const QString& path)
    : window_(window), wasVisible_(window && window->isVisible()), name_(QFileInfo(path).fileName())
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    clock_.start();
}

ExportProgress::~ExportProgress()
{
    delete dialog_.data();
    QApplication::restoreOverrideCursor();
}

void ExportProgress::Run(const std::function<void(const tk::PngProgress& bands)>& work)
{
    std::atomic<int> done{0}, total{0};
    std::atomic<bool> stop{false};
    std::mutex m;
    std::condition_variable finished, lookedOnce;
    bool over = false, looked = false;
    std::exception_ptr error;
    // The work's first question waits for this thread's first look, so
    // that a cancel as the progress shows is always in time.
    const tk::PngProgress bands = [&](int d, int t) {
        if (t > 0) {
            total.store(t);
            done.store(d);
        }
        std::unique_lock lock(m);
        lookedOnce.wait(lock, [&] { return looked; });
        return stop.load() ? tk::PngGoOn::Stop : tk::PngGoOn::Yes;
    };
    const auto body = [&] {
        try {
            const tk::BackgroundLoops background; // the window's repaints never wait for these
            work(bands);
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(m);
        over = true;
        finished.notify_all();
    };
    std::thread worker;
    try {
        worker = std::thread(body);
    } catch (const std::system_error&) {
        looked = true;
        body();
    }
    {
        std::unique_lock lock(m);
        while (!over) {
            lock.unlock();
            const bool goOn = Show(done.load(), total.load());
            lock.lock();
            if (!goOn)
                stop.store(true);
            if (!looked) {
                looked = true;
                lookedOnce.notify_all();
            }
            finished.wait_for(lock, kLookEvery, [&] { return over; });
        }
    }
    if (worker.joinable())
        worker.join();
    if (error)
        std::rethrow_exception(error);
}

bool ExportProgress::WindowClosed() const
{
    // A minimised window is still visible to Qt; a closed one is not.
    return !window_ || (wasVisible_ && !window_->isVisible());
}

bool ExportProgress::Show(int done, int total)
{
    if (WindowClosed())
        return false;
    if (!dialog_ && clock_.elapsed() >= g_delayMs) {
        dialog_ =
            new QProgressDialog(tr("Writing \u201C%1\u201D\u2026").arg(name_), tr("Cancel"), 0, kScale, window_);
        // Titled as the open's progress is, the same in every language.
        dialog_->setWindowTitle(QStringLiteral("Velumbra - Export"));
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setAutoReset(false);
        dialog_->setAutoClose(false);
        dialog_->setMinimumDuration(0);
        dialog_->show();
    }
    if (!dialog_) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    }
    // The picture is made first, then encoded band by band: the bar moves
    // on through the bands.
    const int value = total > 0 ? kMade + int(std::int64_t(kScale - kMade) * std::min(done, total) / total) : 0;
    if (value != dialog_->value())
        dialog_->setValue(value);
    // The dialog takes the keyboard and the mouse; the window behind it
    // only repaints.
    QCoreApplication::processEvents();
    return dialog_ && !dialog_->wasCanceled() && !WindowClosed();
}
