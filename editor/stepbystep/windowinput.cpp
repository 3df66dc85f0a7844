// SPDX-License-Identifier: MIT
#include "editor/stepbystep/windowinput.h"

#include <QMenu>
#include <QWidget>

namespace {

// Decides whether an event is input for a given window. InputTo first sorts the event by type,
// then climbs from the watched widget through its parents. A menu is passed through to its parent,
// while another window, such as a dialog, ends the climb even if the given window owns it.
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

WindowInput KindOf(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress: return WindowInput::Press;
    case QEvent::MouseButtonDblClick: return WindowInput::DoubleClick;
    case QEvent::KeyPress: return WindowInput::Key;
    case QEvent::ShortcutOverride: return WindowInput::ShortcutOverride;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::KeyRelease:
    case QEvent::Drop:
    case QEvent::DragEnter:
    case QEvent::DragMove: return WindowInput::Other;
    default: return WindowInput::None;
    }
}

} // namespace

WindowInput InputTo(const QWidget& window, const QObject* watched, QEvent::Type type)
{
    const WindowInput kind = KindOf(type);
    // The isWidgetType test must precede the static_cast, which checks nothing itself.
    if (kind == WindowInput::None || !watched->isWidgetType() ||
        !InWindow(static_cast<const QWidget*>(watched), window))
        return WindowInput::None;
    return kind;
}
