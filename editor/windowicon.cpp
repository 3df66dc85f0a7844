#include "editor/windowicon.h"

#include <QPainter>
#include <QPixmap>

QIcon VelumbraIcon()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The mask: a black disc on white.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QRect(2, 2, 16, 16));
    // The sprite drawn through it, offset, over a striped background.
    p.setBrush(QColor(0x30, 0x70, 0xD0));
    p.drawRect(QRect(12, 16, 18, 14));
    p.setBrush(QColor(0xE0, 0x40, 0x30));
    p.drawEllipse(QRect(14, 12, 16, 16));
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(12, 11, 19, 20));
    return QIcon(pm);
}
