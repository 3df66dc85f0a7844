// SPDX-License-Identifier: MIT
#pragma once
// Dragging a marking or a piece past the edge of the visible part of the
// working picture scrolls the view that way, faster the further out the
// pointer is, until the picture's edge shows. The gesture follows as if
// the pointer had moved over the picture.

#include <QObject>
#include <QPointF>
#include <QTimer>

#include <functional>

class QScrollArea;
namespace tk {
class Panel;
}

class AutoScroll : public QObject {
    Q_OBJECT
public:
    // `held` tells whether a gesture is under way on `panel`.
    AutoScroll(tk::Panel& panel, QScrollArea& area, std::function<bool()> held);

    // How far one tick scrolls for a pointer `distance` pixels out.
    static int Speed(int distance);
    // One tick: scrolls and moves the gesture along; false when there was
    // nothing to scroll.
    bool Tick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // How far the view may go toward the pointer, per axis, given where the
    // pointer is in the viewport.
    QPoint Step(QPoint inView) const;

    tk::Panel& panel_;
    QScrollArea& area_;
    std::function<bool()> held_;
    QTimer timer_;
    QPointF global_;
    Qt::MouseButtons buttons_;
    Qt::KeyboardModifiers modifiers_;
};
