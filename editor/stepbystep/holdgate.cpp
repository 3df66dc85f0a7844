// SPDX-License-Identifier: MIT
#include "editor/stepbystep/holdgate.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QWidget>

HoldGate::HoldGate(QWidget& window, QAction* keep, QObject* parent) : QObject(parent), window_(window), keep_(keep)
{
}

HoldGate::~HoldGate()
{
    SetHeld(false);
}

void HoldGate::SetHeld(bool on)
{
    if (on == held_)
        return;
    held_ = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

namespace {

bool InWindow(const QWidget* w, const QWidget& window)
{
    for (; w; w = w->parentWidget()) {
        if (w == &window)
            return true;
        if (w->isWindow() && !qobject_cast<const QMenu*>(w))
            return false;
    }
    return false;
}

bool IsInput(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Drop:
    case QEvent::DragEnter:
    case QEvent::DragMove: return true;
    default: return false;
    }
}

} // namespace

bool HoldGate::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Shortcut) {
        // The main window's items and keys; the tool window's own keys are
        // not the main window's.
        auto* action = qobject_cast<QAction*>(watched);
        if (action == keep_)
            return false;
        if (action || qobject_cast<QShortcut*>(watched)) {
            const QObject* o = watched;
            while (o && o != &window_)
                o = o->parent();
            if (o) {
                emit Refused();
                return true;
            }
        }
        return false;
    }
    if (watched == &window_ && type == QEvent::Close) {
        emit Closing();
        return false;
    }
    if (!IsInput(type) || !watched->isWidgetType() || !InWindow(static_cast<QWidget*>(watched), window_))
        return false;
    if (type == QEvent::MouseButtonPress) {
        emit Pressed(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event)->position());
        emit Refused();
    } else if (type == QEvent::KeyPress) {
        emit Refused();
    }
    return true;
}
