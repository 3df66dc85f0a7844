// SPDX-License-Identifier: MIT
#include "editor/selection/crosshair.h"

#include "toolkit/panel.h"

#include <QPainter>

#include <algorithm>

namespace {

// Lays a child widget over the panel and paints four short arms around one picture pixel. ShowAt
// stores the position and requests a repaint; paintEvent converts it to screen coordinates each
// time, so the panel's current zoom applies.
constexpr int kArm = 7; // screen pixels each way from the picture pixel

} // namespace

CrossHair::CrossHair(tk::Panel& panel) : QWidget(panel.Widget()), panel_(panel)
{
    setObjectName(QStringLiteral("markingCursor"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(tr("Marking cursor"));
    hide();
}

// `from` is read only during the call and never kept.
void CrossHair::ShowAt(QPoint at, const QPoint* from)
{
    at_ = at;
    // Taken again at each call, so the overlay follows a panel resized since the last one.
    setGeometry(panel_.Widget()->rect());
    QString where = tr("x %1, y %2").arg(at.x()).arg(at.y());
    if (from)
        where = tr("marking from x %1, y %2 to x %3, y %4").arg(from->x()).arg(from->y()).arg(at.x()).arg(at.y());
    setAccessibleDescription(where);
    show();
    raise();
    update();
}

void CrossHair::paintEvent(QPaintEvent* /*event*/)
{
    QPainter p(this);
    // At least 1, so the rectangle is never empty.
    const int side = std::max(1, panel_.Zoom().Up());
    const QPoint c = panel_.ToScreen(at_);
    const QRect pixel(c, QSize(side, side));
    // Dark over light and light over dark: a black line beside a white one.
    for (const auto& [colour, offset] : {std::pair{Qt::black, 0}, std::pair{Qt::white, 1}}) {
        p.setPen(colour);
        const int cx = pixel.center().x() + offset, cy = pixel.center().y() + offset;
        // With pixel.left() at 100 this arm spans 93 to 98, leaving column 99 free and the pixel
        // uncovered.
        p.drawLine(pixel.left() - kArm, cy, pixel.left() - 2, cy);
        p.drawLine(pixel.right() + 2, cy, pixel.right() + kArm, cy);
        p.drawLine(cx, pixel.top() - kArm, cx, pixel.top() - 2);
        p.drawLine(cx, pixel.bottom() + 2, cx, pixel.bottom() + kArm);
    }
}
