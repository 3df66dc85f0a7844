// SPDX-License-Identifier: MIT
#pragma once
// The X clipboard's picture read over a connection of its own, on whatever
// thread calls: the interface thread goes on meanwhile. Large selections
// come in pieces (the INCR protocol), each asked for as soon as the last
// has been read.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>

struct XSelectionRead {
    enum class Outcome {
        Read,      // bytes hold the picture, offered as mimeType
        NoDisplay, // no connection to the X server could be made
        NoPicture, // the clipboard offers no format chosen: why says so
        Failed,    // the owner refused, went away or stalled: why says so
        Cancelled,
    };
    Outcome outcome = Outcome::Failed;
    QByteArray bytes;
    QString mimeType;
    QString why; // a phrase, as "Cannot paste: %1." ends
};

struct XSelectionAsk {
    QByteArray display; // as xcb_connect takes it; empty for $DISPLAY
    QByteArray selection = "CLIPBOARD";
    // The format to fetch, of those the owner offers; empty for none.
    std::function<QString(const QStringList& offered)> choose;
    // How long the owner may leave a request unanswered.
    std::chrono::milliseconds patience{5000};
    const std::atomic<bool>* cancel = nullptr; // read about every 50 ms
};

XSelectionRead ReadXSelection(const XSelectionAsk& ask);
