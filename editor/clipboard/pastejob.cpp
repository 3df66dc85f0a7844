// SPDX-License-Identifier: MIT
#include "editor/clipboard/pastejob.h"

#include "editor/clipboard/xselectionread.h"
#include "toolkit/backgroundloops.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <exception>
#include <new>
#include <system_error>
#include <utility>

namespace {

using Kind = PasteJob::Result::Kind;

PasteJob::Result Fetched(const XSelectionAsk& ask)
{
    PasteJob::Result result;
    const XSelectionRead read = ReadXSelection(ask);
    switch (read.outcome) {
    case XSelectionRead::Outcome::Read:
        result.kind = Kind::Picture;
        // Decoded here too: a 64 MP picture takes the better part of a
        // second, which the window spends answering its user meanwhile.
        result.read = DecodeClipboardPiece(read.bytes, read.mimeType, ask.cancel);
        break;
    case XSelectionRead::Outcome::Failed:
        result.kind = Kind::Picture;
        result.read.why = read.why;
        break;
    case XSelectionRead::Outcome::Cancelled: result.kind = Kind::Cancelled; break;
    // What only Qt's clipboard knows how to read (a picture without an
    // image/ format), and no connection at all, are left to it.
    case XSelectionRead::Outcome::NoDisplay:
    case XSelectionRead::Outcome::NoPicture: result.kind = Kind::UseQt; break;
    }
    return result;
}

} // namespace

PasteJob::PasteJob() = default;

PasteJob::~PasteJob()
{
    Cancel();
    Join();
}

bool PasteJob::Start(const XSelectionAsk& ask, Done done)
{
    if (running_)
        return false;
    Join();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    XSelectionAsk own = ask;
    own.cancel = cancel.get();
    try {
        // The destructor waits for the thread: `this` outlives it.
        thread_ = std::thread([this, own, cancel, done = std::move(done)]() mutable {
            const tk::BackgroundLoops background; // the window's own loops never wait for these
            auto result = std::make_shared<Result>();
            try {
                *result = Fetched(own);
            } catch (const DecodeCancelled&) {
                return;
            } catch (const std::bad_alloc&) {
                result->kind = Kind::Picture;
                result->read = {
                    {},
                    QCoreApplication::translate("ClipboardCommands", "there is not enough memory for the picture"),
                    {}};
            }
            if (cancel->load())
                return;
            // Told on the interface thread, unless the job is cancelled
            // before it gets there.
            QMetaObject::invokeMethod(
                this,
                [this, cancel, result, done] {
                    if (cancel->load())
                        return;
                    running_ = false;
                    done(*result);
                },
                Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        return false;
    }
    cancel_ = std::move(cancel);
    running_ = true;
    return true;
}

void PasteJob::Cancel()
{
    if (cancel_)
        cancel_->store(true);
    running_ = false;
}

void PasteJob::Join()
{
    if (thread_.joinable())
        thread_.join();
}
