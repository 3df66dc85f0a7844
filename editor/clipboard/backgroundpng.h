// SPDX-License-Identifier: MIT
#pragma once
// The PNG with alpha of a copied view, or its opaque BMP, made on a thread
// of its own from the moment of the copy, so that a client's request, which the window
// serves on its interface thread, finds the bytes made or waits only for
// the rest. A copy replaced or taken over by another program stops its
// work; the thread is joined later, never by the interface thread waiting
// for it to stop.

#include "editor/clipboard/sharedview.h"
#include "editor/clipboard/viewalpha.h"
#include "toolkit/picture.h"

#include <QByteArray>

#include <chrono>
#include <memory>

class BackgroundPng {
public:
    // What is made: the PNG with the view's alpha, or the view as it shows,
    // every pixel opaque, as a BMP.
    enum class Encoding { PngWithAlpha, OpaqueBmp };

    // Starts making the PNG of `view` with the alpha `alpha` makes (or its
    // BMP, which needs no alpha). Where no thread can be started, it is
    // made on the first request instead.
    BackgroundPng(tk::StdPicture view, ViewAlphaSources alpha, Encoding encoding = Encoding::PngWithAlpha);
    // The same of a view other files are made of too: it is put together
    // once for all of them.
    BackgroundPng(std::shared_ptr<SharedView> view, ViewAlphaSources alpha, Encoding encoding);
    // Stops the work at its next step and returns at once.
    ~BackgroundPng();
    BackgroundPng(const BackgroundPng&) = delete;
    BackgroundPng& operator=(const BackgroundPng&) = delete;

    // The bytes are made (or their making failed for want of memory).
    bool Ready() const;
    // Waits up to `most` for them; true once they are ready.
    bool WaitFor(std::chrono::milliseconds most) const;
    // The bytes, waiting for the rest of the work as need be; empty when
    // memory ran short, and then tried again at the next call, here.
    const QByteArray& Bytes();

    // Threads whose work has not ended yet (made or stopped); for tests
    // and benchmarks.
    static int Threads();
    // Joins the threads of every stopped copy, waiting for them: at exit,
    // and for tests.
    static void JoinStopped();
    // While held, the work of every copy waits before its first step (and
    // a stop ends the wait): tests make requests before the PNG is made.
    enum class Hold { On, Off };
    static void HoldWork(Hold hold);

private:
    struct Job;
    std::shared_ptr<Job> job_;
};
