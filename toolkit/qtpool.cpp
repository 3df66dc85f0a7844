// SPDX-License-Identifier: MIT
#include "toolkit/qtpool.h"

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace tk {

namespace {

// Qt's loops are limited by memory more than by arithmetic.
constexpr int kMaxPoolThreads = 8;

} // namespace

void StartQtPoolThreads()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const int wanted = std::min(pool->maxThreadCount(), kMaxPoolThreads);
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
