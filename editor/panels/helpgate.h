// SPDX-License-Identifier: MIT
#pragma once
// Holds back a panel's help while it would cover what the user works on.

#include <QObject>

#include <functional>

class HelpGate : public QObject {
    Q_OBJECT
public:
    // Help pops up over the watched panel only while `mayShow` says so.
    HelpGate(std::function<bool()> mayShow, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> mayShow_;
};
