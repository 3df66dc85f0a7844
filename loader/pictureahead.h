// SPDX-License-Identifier: MIT
#pragma once
// A picture read ahead of the window that will show it: the program names
// a picture on its command line, and reading it need not wait for the
// window to be made and shown.

#include "loader/loadpicture.h"

#include <QString>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace tk {

class PictureAhead {
public:
    // Starts reading `path` (an absolute name) on a thread of its own, at
    // once. Where no thread can be started, Take reads it.
    explicit PictureAhead(QString path);
    // Waits for the reading to end when Take has not.
    ~PictureAhead();
    PictureAhead(const PictureAhead&) = delete;
    PictureAhead& operator=(const PictureAhead&) = delete;

    // Whether reading `path` may start before the application exists: a
    // PNG is read by the loader's own code and libspng, and touches none of
    // Qt's image plugins, whose loading the application's construction
    // sets up.
    static bool ReadsBeforeApplication(const QString& path);

    const QString& Path() const { return path_; }

    // What LoadPicture(Path(), onSize, onRow) gives, observers and all, on
    // this thread: waits for the reading, calling `whileWaiting` about every
    // 20 ms meanwhile, then tells the observers the sides and hands each row
    // on. A picture the reading refused is read again here, so that the
    // refusal comes as LoadPicture gives it (in the language the program has
    // by now). Once only.
    StdPicture Take(const PictureSizeObserver& onSize, const PictureRowObserver& onRow,
                    const std::function<void()>& whileWaiting);

private:
    void Read();

    QString path_;
    std::mutex m_;
    std::condition_variable read_;
    bool done_ = false;
    StdPicture picture_;
    bool refused_ = false;
    std::thread reader_;
};

} // namespace tk
