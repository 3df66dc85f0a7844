// SPDX-License-Identifier: MIT
#pragma once
// Tells when the shown window has painted.

#include <QEvent>
#include <QObject>

namespace bench {

// Counts the paint events of the panels it watches. Watching the thumbnail,
// which every change repaints, and Picture1 tells when the window has
// painted: Qt paints every changed widget of a window in one pass.
class PaintWatch : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* /*watched*/, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace bench
