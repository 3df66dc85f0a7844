// SPDX-License-Identifier: MIT
#include "editor/view/besidewindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

// Sizes the tool window, then takes the first place beside the main window that fits wholly in the
// screen's available area: right, left, below, above. If none fits, it goes to the right edge and
// may overlap the main window.
void PlaceBeside(QWidget& tool, const QWidget& main, int gap)
{
    tool.adjustSize();
    const QRect m = main.frameGeometry();
    QScreen* screen = main.screen() ? main.screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(m.topLeft(), m.size() * 3);
    const QSize size = tool.frameGeometry().size().expandedTo(tool.sizeHint());
    const QPoint frameOffset = tool.pos() - tool.frameGeometry().topLeft();
    // QRect::right() is left + width - 1, hence the + 1: a main window at 0, 800 wide, with gap 8
    // puts the tool at 808.
    const QRect candidates[] = {
        QRect(QPoint(m.right() + 1 + gap, m.top()), size),            // right
        QRect(QPoint(m.left() - gap - size.width(), m.top()), size),  // left
        QRect(QPoint(m.left(), m.bottom() + 1 + gap), size),          // below
        QRect(QPoint(m.left(), m.top() - gap - size.height()), size), // above
    };
    QRect chosen;
    for (const QRect& c : candidates)
        if (room.contains(c)) {
            chosen = c;
            break;
        }
    if (chosen.isNull()) {
        // No room beside it: against the screen's right edge, as far from
        // the panels as the screen allows.
        chosen = QRect(QPoint(room.right() + 1 - size.width(), m.top()), size);
        if (chosen.top() < room.top() || chosen.bottom() > room.bottom())
            chosen.moveTop(room.top());
    }
    tool.move(chosen.topLeft() + frameOffset);
}
