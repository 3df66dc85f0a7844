// SPDX-License-Identifier: MIT
#pragma once
// Lets go of what the history no longer keeps on a thread of its own.
//
// Steps dropped for the budget, or taken aside while a step could still be
// refused, hold whole pictures of tiles. Letting go of them costs a look at
// every tile and, for tiles whose pages go back to the system, a system
// call each: tens of milliseconds at 64 MP, which the interface thread
// would otherwise spend at the end of the press that closed the step.
// Tiles, recipes and pictures may be let go on any thread.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

class BackgroundRelease {
public:
    BackgroundRelease() = default;
    // Lets go of what is still waiting, then ends the thread.
    ~BackgroundRelease();
    BackgroundRelease(const BackgroundRelease&) = delete;
    BackgroundRelease& operator=(const BackgroundRelease&) = delete;

    // Takes `garbage` and lets go of it on the thread; here, at once, when
    // no memory or thread can be had for that.
    template <class T>
    void Hand(T&& garbage) noexcept
    {
        std::shared_ptr<void> held;
        try {
            held = std::make_shared<std::decay_t<T>>(std::forward<T>(garbage));
        } catch (...) {
            return; // the caller's garbage goes with the caller's scope
        }
        Take(std::move(held));
    }

    // Returns once everything handed so far has been let go.
    void Wait();

private:
    void Take(std::shared_ptr<void> held) noexcept;
    void Serve();

    std::mutex m_;
    std::condition_variable wake_, idle_;
    std::vector<std::shared_ptr<void>> waiting_;
    bool releasing_ = false;
    bool stop_ = false;
    std::thread thread_;
};
