// SPDX-License-Identifier: MIT
#pragma once
// The export's progress window, watched from inside the export: the export
// runs its own event loop while the work goes on, so a test acts on the
// progress window from a timer of the window's.

#include <QObject>
#include <QProgressDialog>

#include <functional>

namespace progresstest {

class ProgressWatch {
public:
    // Polls from a timer owned by `owner`, which outlives the export.
    explicit ProgressWatch(QObject& owner) : owner_(owner) {}

    // Runs `f` once on the progress window when it shows.
    void WhenItShows(std::function<void(QProgressDialog&)> f);
    // How often a progress window showed since the last Reset.
    int Shown() const { return shown_; }
    void Reset() { shown_ = 0; }

    // Whether no progress window is showing.
    static bool NoneShows();

private:
    QObject& owner_;
    int shown_ = 0;
};

} // namespace progresstest
