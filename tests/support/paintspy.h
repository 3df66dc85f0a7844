// SPDX-License-Identifier: MIT
#pragma once
// Records what a widget was asked to repaint.

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>

#include <vector>

namespace testsupport {

// Records the regions of the paint events a widget receives.
class PaintSpy : public QObject {
public:
    std::vector<QRegion> regions;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(e)->region());
        return false;
    }
    QRegion All() const
    {
        QRegion r;
        for (const QRegion& x : regions)
            r |= x;
        return r;
    }
};

} // namespace testsupport
