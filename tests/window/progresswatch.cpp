// SPDX-License-Identifier: MIT
#include "progresswatch.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace progresstest {

namespace {

// Polls the application's top-level windows for a visible progress dialog and hands the first one
// found to a callback.
QProgressDialog* ShownProgress()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QProgressDialog*>(top); d && d->isVisible())
            return d;
    return nullptr;
}

} // namespace

void ProgressWatch::WhenItShows(std::function<void(QProgressDialog&)> f)
{
    auto* poll = new QTimer(&owner_);
    QObject::connect(poll, &QTimer::timeout, poll, [this, poll, f = std::move(f)] {
        if (QProgressDialog* d = ShownProgress()) {
            ++shown_;
            // Stopped before `f` runs: should `f` spin an event loop, another tick would call it
            // again.
            poll->stop();
            f(*d);
        }
    });
    poll->start(0);
}

bool ProgressWatch::NoneShows()
{
    return ShownProgress() == nullptr;
}

} // namespace progresstest
