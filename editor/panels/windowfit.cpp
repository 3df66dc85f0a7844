// SPDX-License-Identifier: MIT
#include "editor/panels/windowfit.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

#include <algorithm>

void FitWindowToScreen(QWidget& window)
{
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize available = screen->availableGeometry().size();
    const QSize frame = window.frameGeometry().size() - window.size();
    // Before it is shown a window has no frame; allow for one all the same.
    const QSize extra(std::max(frame.width(), kFrameAllowanceW), std::max(frame.height(), kFrameAllowanceH));
    const QSize room = available - extra;
    const QSize now = window.size();
    if (now.width() + extra.width() <= available.width() && now.height() + extra.height() <= available.height())
        return;
    // The layout still holds the minimum of the designed size it was last
    // worked out at.
    if (window.layout())
        window.layout()->activate();
    window.resize(now.boundedTo(room.expandedTo(QSize(1, 1))));
}
