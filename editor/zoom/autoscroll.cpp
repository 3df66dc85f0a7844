// SPDX-License-Identifier: MIT
#include "editor/zoom/autoscroll.h"

#include "toolkit/panel.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kTickMs = 25;
constexpr int kMaxSpeed = 96;

// How far the bar may move by `want` (its sign the direction) without
// showing more than `lo`..`hi` (client pixels of the picture's edges) of
// the client beyond the picture.
int Along(QScrollBar* bar, int want, int lo, int hi, int viewSide)
{
    if (want == 0)
        return 0;
    const int now = bar->value();
    const int next =
        want < 0 ? std::max(now + want, std::min(now, lo)) : std::min(now + want, std::max(now, hi - viewSide));
    return std::clamp(next, bar->minimum(), bar->maximum()) - now;
}

} // namespace

AutoScroll::AutoScroll(tk::Panel& panel, QScrollArea& area, std::function<bool()> held)
    : QObject(panel.Widget()), panel_(panel), area_(area), held_(std::move(held))
{
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (!Tick())
            timer_.stop();
    });
    panel_.Widget()->installEventFilter(this);
}

int AutoScroll::Speed(int distance)
{
    return std::clamp(2 + distance / 3, 2, kMaxSpeed);
}

QPoint AutoScroll::Step(QPoint inView) const
{
    const QRect view = area_.viewport()->rect();
    // The pointer may be anywhere, even past the int range once mapped, so
    // the distance is taken in 64 bits and capped.
    auto want = [](int p, int lo, int hi) {
        const auto capped = [](std::int64_t d) { return int(std::min<std::int64_t>(d, kMaxSpeed * 3)); };
        if (p < lo)
            return -Speed(capped(std::int64_t(lo) - p));
        if (p > hi)
            return Speed(capped(std::int64_t(p) - hi));
        return 0;
    };
    const int dx = want(inView.x(), view.left(), view.right());
    const int dy = want(inView.y(), view.top(), view.bottom());
    const QRect picture(panel_.Widget()->mapTo(area_.widget(), QPoint(0, 0)), panel_.Widget()->size());
    return QPoint(Along(area_.horizontalScrollBar(), dx, picture.left(), picture.right() + 1, view.width()),
                  Along(area_.verticalScrollBar(), dy, picture.top(), picture.bottom() + 1, view.height()));
}

bool AutoScroll::Tick()
{
    if (!held_() || !(buttons_ & (Qt::LeftButton | Qt::RightButton)))
        return false;
    const QPoint step = Step(area_.viewport()->mapFromGlobal(global_.toPoint()));
    if (step.isNull())
        return false;
    area_.horizontalScrollBar()->setValue(area_.horizontalScrollBar()->value() + step.x());
    area_.verticalScrollBar()->setValue(area_.verticalScrollBar()->value() + step.y());
    // The picture moved under a pointer that stood still.
    const QPointF at = panel_.Widget()->mapFromGlobal(global_);
    QMouseEvent move(QEvent::MouseMove, at, global_, Qt::NoButton, buttons_, modifiers_);
    QCoreApplication::sendEvent(panel_.Widget(), &move);
    return true;
}

bool AutoScroll::eventFilter(QObject* /*watched*/, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        timer_.stop();
        return false;
    }
    if (event->type() != QEvent::MouseMove)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    global_ = mouse->globalPosition();
    buttons_ = mouse->buttons();
    modifiers_ = mouse->modifiers();
    if (!timer_.isActive() && held_() && !Step(area_.viewport()->mapFromGlobal(global_.toPoint())).isNull())
        timer_.start();
    return false;
}
