// SPDX-License-Identifier: MIT
#pragma once
// While the step-by-step window shows the past, the main window is held:
// its panels hold pictures of an earlier moment, so a gesture, a key or a
// menu there would work on them. The gate swallows the input meant for the
// main window and its menus, and tells of each press it refused.

#include <QObject>
#include <QPoint>

#include <functional>

class QAction;
class QWidget;

class HoldGate : public QObject {
    Q_OBJECT
public:
    // `keep` still works while held: the item that closes the window.
    HoldGate(QWidget& window, QAction* keep, QObject* parent = nullptr);
    ~HoldGate() override;

    void SetHeld(bool on);
    bool Held() const { return held_; }

signals:
    // A press or key the main window did not get.
    void Refused();
    // A press on a widget of the main window at p (its own coordinates,
    // screen pixels of a zoomed panel).
    void Pressed(QWidget* widget, QPointF p);
    // The main window is to close: the present comes back first.
    void Closing();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    QAction* keep_;
    bool held_ = false;
};
