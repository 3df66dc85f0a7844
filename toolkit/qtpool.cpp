// SPDX-License-Identifier: MIT
#include "toolkit/qtpool.h"

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace tk {

namespace {

// The machine's threads, to a bound: Qt's loops are limited by memory, which
// one core alone cannot keep busy; the bound keeps a machine of hundreds of
// threads from holding them all for good.
constexpr int kMaxPoolThreads = 64;

} // namespace

void StartQtPoolThreads()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int wanted = std::clamp(pool->maxThreadCount(), 1, kMaxPoolThreads);
    pool->setMaxThreadCount(wanted);
    pool->setExpiryTimeout(-1);
    // Each task holds its thread until all are running, so that every task
    // gets a thread of its own. Shared, as a task that does not run before
    // the wait ends may still run after.
    auto started = std::make_shared<QSemaphore>();
    auto go = std::make_shared<QSemaphore>();
    for (int i = 0; i < wanted; ++i)
        pool->start([started, go] {
            started->release();
            go->tryAcquire(1, 2000);
        });
    int running = 0;
    while (running < wanted && started->tryAcquire(1, 1000))
        ++running;
    go->release(wanted);
    if (running < wanted)
        pool->setMaxThreadCount(std::max(1, running));
}

} // namespace tk
