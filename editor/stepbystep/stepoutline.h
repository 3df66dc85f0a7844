// SPDX-License-Identifier: MIT
#pragma once
// The changed rectangle of the step shown, outlined over its panel. It
// lies over the panel as a child of its own and lets the mouse through:
// no pixel of the panel is drawn on.

#include <QRect>
#include <QWidget>

class StepOutline : public QWidget {
    Q_OBJECT
public:
    StepOutline();

    // Over `panel`, around r (panel pixels); a null panel hides it.
    void Show(QWidget* panel, const QRect& r);
    QRect Outlined() const { return rect_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect rect_;
};
