// SPDX-License-Identifier: MIT
#include "editor/mask/keypicker.h"

#include "editor/panels/panelset.h"
#include "toolkit/panel.h"
#include "toolkit/picture.h"

#include <QWidget>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

// Waits for one click on a picture panel and emits the colour of the pixel under it. Start puts an
// event filter on the whole application, and eventFilter then takes the press, the moves and the
// release. Two flags carry the state: picking_ while a click is awaited, swallowing_ from the
// picking press to its release. The filter goes in Stop, or only at the release when a press ended
// the picking.
KeyPicker::KeyPicker(const PanelSet& panels, QObject* parent) : QObject(parent), panels_(panels)
{
}

KeyPicker::~KeyPicker()
{
    if (picking_)
        Stop();
}

void KeyPicker::Start()
{
    // Stop restores the cursor once, so a second override here would stay on Qt's cursor stack.
    if (picking_)
        return;
    picking_ = true;
    swallowing_ = false;
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
}

void KeyPicker::Cancel()
{
    if (picking_)
        Stop();
}

void KeyPicker::Stop()
{
    picking_ = false;
    QApplication::restoreOverrideCursor();
    // The release of the picking click is still to come.
    if (!swallowing_)
        qApp->removeEventFilter(this);
}

tk::Panel* KeyPicker::PanelOf(QObject* watched) const
{
    for (tk::Panel* p :
         {panels_.Picture1, panels_.Picture2, panels_.Picture1Copy, panels_.PicImage, panels_.PicMask,
          panels_.PicScaleImage, panels_.PicScaleMask, panels_.PicDatei, panels_.PicIcon})
        if (p && watched == static_cast<QObject*>(p->Widget()))
            return p;
    return nullptr;
}

bool KeyPicker::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (!picking_)
            break;
        tk::Panel* panel = PanelOf(watched);
        if (!panel)
            break;
        const QPointF at = static_cast<QMouseEvent*>(event)->position();
        // Floor, not a plain cast, which rounds toward zero: at x = -0.4 a cast gives column 0,
        // floor gives -1, which valid() refuses.
        const int x = int(std::floor(at.x())), y = int(std::floor(at.y()));
        const QImage& kept = panel->Image().image();
        // Set before Stop, which otherwise removes the filter and lets the release through to the
        // panel. A click beyond the image also ends the picking, but emits nothing.
        swallowing_ = true;
        Stop();
        // One pixel, read once: whatever the kept image's format.
        if (kept.valid(x, y))
            emit Picked(tk::FromStored(kept.pixel(x, y)));
        return true;
    }
    case QEvent::MouseMove: return swallowing_ && PanelOf(watched);
    case QEvent::MouseButtonRelease:
        if (swallowing_ && PanelOf(watched)) {
            swallowing_ = false;
            if (!picking_)
                qApp->removeEventFilter(this);
            return true;
        }
        break;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        if (picking_ && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Accepting the ShortcutOverride makes Qt send Esc on as a key press rather than a
            // shortcut; picking ends at that KeyPress.
            if (event->type() == QEvent::KeyPress)
                Stop();
            event->accept();
            return true;
        }
        break;
    default: break;
    }
    return false;
}
