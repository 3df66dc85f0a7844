// SPDX-License-Identifier: MIT
#include "editor/panels/helpgate.h"

#include <QEvent>
#include <QToolTip>

#include <utility>

// Asks `mayShow` afresh at each tooltip event and swallows the event on a no.
HelpGate::HelpGate(std::function<bool()> mayShow, QObject* parent) : QObject(parent), mayShow_(std::move(mayShow))
{
}

bool HelpGate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip && !mayShow_()) {
        // Swallowing the event alone would leave an earlier tip standing.
        QToolTip::hideText();
        return true; // taken: no help over the panel now
    }
    return QObject::eventFilter(watched, event);
}
