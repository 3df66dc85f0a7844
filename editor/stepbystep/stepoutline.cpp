// SPDX-License-Identifier: MIT
#include "editor/stepbystep/stepoutline.h"

#include <QPainter>

StepOutline::StepOutline()
{
    setObjectName(QStringLiteral("stepOutline"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

void StepOutline::Show(QWidget* panel, const QRect& r)
{
    rect_ = r;
    if (!panel || r.isEmpty()) {
        hide();
        return;
    }
    setParent(panel);
    // One pixel outside the block, so that the block's own pixels stay in
    // view.
    setGeometry(r.adjusted(-1, -1, 1, 1) & QRect(QPoint(0, 0), panel->size()).adjusted(-1, -1, 1, 1));
    show();
    raise();
    update();
}

void StepOutline::paintEvent(QPaintEvent* /*event*/)
{
    QPainter p(this);
    p.setPen(QPen(QColor(255, 0, 160), 1));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
