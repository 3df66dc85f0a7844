// SPDX-License-Identifier: MIT
#pragma once
// The keyboard's cross-hair over the working picture: drawn above the
// panel, never into it, so the picture and what is copied of it stay as
// they are. It lets the mouse through, and tells screen readers where it
// is.

#include <QPoint>
#include <QWidget>

namespace tk {
class Panel;
}

class CrossHair : public QWidget {
    Q_OBJECT
public:
    explicit CrossHair(tk::Panel& panel);

    // Shows the cross-hair at picture pixel `at`; `from` is where the
    // marking under way began, if one is.
    void ShowAt(QPoint at, const QPoint* from);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    tk::Panel& panel_;
    QPoint at_;
};
