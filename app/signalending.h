// SPDX-License-Identifier: MIT
#pragma once
// SIGTERM, SIGHUP and SIGINT (a shutdown, a logout, a closed terminal,
// Ctrl+C) end the program through its event loop: the handler only writes
// a byte into a pipe, which the loop reads and answers with `onEnd`.

#include <QObject>

#include <functional>

class QSocketNotifier;

class SignalEnding : public QObject {
public:
    // Installs the handlers; `onEnd` runs on the interface thread, once,
    // with the signal's number.
    explicit SignalEnding(std::function<void(int)> onEnd, QObject* parent = nullptr);
    ~SignalEnding() override;

private:
    void Read();

    std::function<void(int)> onEnd_;
    QSocketNotifier* notifier_ = nullptr;
    bool ended_ = false;
};
