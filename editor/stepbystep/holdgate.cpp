// SPDX-License-Identifier: MIT
#include "editor/stepbystep/holdgate.h"

#include "editor/stepbystep/windowinput.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QShortcut>
#include <QWidget>

// Holds the main window by filtering events of the whole application, which also reaches menus and
// child widgets that a filter on the window alone would miss. SetHeld installs and removes the
// filter; while it is in place, eventFilter swallows the window's shortcuts and input and reports
// them by signals.
HoldGate::HoldGate(QWidget& window, QAction* keep, QObject* parent) : QObject(parent), window_(window), keep_(keep)
{
}

HoldGate::~HoldGate()
{
    SetHeld(false);
}

void HoldGate::SetHeld(bool on)
{
    // Keeps installing and removing the filter paired, however often the same state is set.
    if (on == held_)
        return;
    held_ = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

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
            // Ownership decides: a shortcut or action is refused only if its chain of parents
            // leads to the held window.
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
        // Emitted before the event is passed on, so directly connected slots finish before the
        // window handles its close.
        emit Closing();
        return false;
    }
    const WindowInput input = InputTo(window_, watched, type);
    if (input == WindowInput::None)
        return false;
    if (input == WindowInput::Press) {
        emit Pressed(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event)->position());
        emit Refused();
    } else if (input == WindowInput::Key) {
        emit Refused();
    }
    return true;
}
