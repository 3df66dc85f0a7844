// SPDX-License-Identifier: MIT
#include "app/signalending.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Carries a signal from its handler to the event loop: the handler writes the number into a pipe
// as one byte, the notifier calls Read, and Read passes it to the callback. The pipe belongs to
// the process and outlives the object, so a later one uses it again.
std::array<int, 2> g_pipe{-1, -1};
constexpr std::array<int, 3> kSignals{SIGTERM, SIGHUP, SIGINT};

// Async-signal-safe: write(2) of one byte, errno kept.
void OnSignal(int sig)
{
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &b, 1);
    errno = saved;
}

} // namespace

SignalEnding::SignalEnding(std::function<void(int)> onEnd, QObject* parent)
    : QObject(parent), onEnd_(std::move(onEnd))
{
    if (g_pipe[0] < 0 && ::pipe2(g_pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        ::sigaction(sig, &sa, nullptr);
}

SignalEnding::~SignalEnding()
{
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals)
        ::sigaction(sig, &sa, nullptr);
}

void SignalEnding::Read()
{
    unsigned char b = 0;
    int sig = 0;
    // Empties the pipe, which is non-blocking so that this loop ends; of several waiting signals
    // the last read wins.
    while (::read(g_pipe[0], &b, 1) == 1)
        sig = b;
    if (sig == 0 || ended_)
        return;
    // Set before the call, so an event loop run inside the callback cannot enter it again.
    ended_ = true;
    onEnd_(sig);
}
