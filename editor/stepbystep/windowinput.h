// SPDX-License-Identifier: MIT
#pragma once
// Which input an application-wide event filter sees is meant for the main
// window: the step-by-step window records the main window's commands and,
// while it shows the past, holds them back, and both must agree on what
// belongs to the main window.

#include <QEvent>

class QObject;
class QWidget;

enum class WindowInput {
    None,             // not input, or not the window's
    Press,            // a mouse button pressed
    DoubleClick,      // a mouse button pressed again at once
    Key,              // a key pressed
    ShortcutOverride, // a key about to be offered to the shortcuts
    Other,            // releases, moves, key releases, drags and drops
};

// What an event of `type` for `watched` is to `window`: its widgets and its
// menus, which are windows of their own, count; other windows do not.
WindowInput InputTo(const QWidget& window, const QObject* watched, QEvent::Type type);
