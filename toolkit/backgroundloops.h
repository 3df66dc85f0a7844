// SPDX-License-Identifier: MIT
#pragma once
// Work done in the background beside the window: while a BackgroundLoops
// lives on a thread, the whole-picture loops that thread starts (and the
// encodes it runs) are spread over threads of their own, so that the
// window's loops never wait for them.

namespace tk {

class BackgroundLoops {
public:
    BackgroundLoops();
    ~BackgroundLoops();
    BackgroundLoops(const BackgroundLoops&) = delete;
    BackgroundLoops& operator=(const BackgroundLoops&) = delete;

private:
    int was_;
};

} // namespace tk
