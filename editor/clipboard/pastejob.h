// SPDX-License-Identifier: MIT
#pragma once
// Another program's picture fetched from the X clipboard and decoded on a
// thread of its own, so that the window goes on while a large one comes
// over and is decoded; the result is told back on the interface thread.

#include "editor/clipboard/clipboardread.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

struct XSelectionAsk;

class PasteJob : public QObject {
    Q_OBJECT
public:
    // What a job ends with.
    struct Result {
        enum class Kind {
            Picture,  // `read` holds the decoded picture or why there is none
            UseQt,    // this way cannot read it: Qt's own clipboard may
            Cancelled // nothing is to be done
        };
        Kind kind = Kind::UseQt;
        ClipboardPicture read;
    };
    using Done = std::function<void(Result&)>;

    PasteJob();
    // Cancels a job that runs, and waits for its thread.
    ~PasteJob() override;
    PasteJob(const PasteJob&) = delete;
    PasteJob& operator=(const PasteJob&) = delete;

    // Whether a job runs: started and its result not yet told.
    bool Running() const { return running_; }
    // Starts reading the selection as `ask` says and decoding what it
    // gives; `done` is called on this thread with the result, unless the
    // job was cancelled first. False, with nothing started, when no thread
    // can be started or a job runs.
    bool Start(const XSelectionAsk& ask, Done done);
    // The running job's result is dropped; its thread ends as soon as it
    // can.
    void Cancel();

private:
    void Join();

    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    bool running_ = false;
};
