// SPDX-License-Identifier: MIT
#pragma once
// "Velumbra - Toleranz": a slider and a number, 0 to 255, the largest
// channel difference from the key that still counts as key, and what the
// rule now makes of the picture's pixels. The panels follow the slider as
// it moves.

#include "editor/file/picturefile.h"
#include "maskbuild/keyrule.h"
#include "maskbuild/keyrulecounts.h"

#include <QWidget>

class QLabel;
class QSlider;
class QSpinBox;

class ToleranceWindow : public QWidget {
    Q_OBJECT
public:
    explicit ToleranceWindow(QWidget& window);

    // The rule in force, without telling ToleranceChanged.
    void ShowRule(const ModBitmap::KeyRule& rule);
    // What the rule makes of the open picture; nullptr before any.
    void ShowCounts(const ModBitmap::KeyRuleCounts* counts);

    QSlider* Slider() const { return slider_; }
    QSpinBox* Number() const { return number_; }
    QLabel* CountsLabel() const { return counts_; }

signals:
    // Live while the slider is held; Done once it is let go, and for every
    // other change.
    void ToleranceChanged(int tolerance, RekeyPhase phase);

private:
    QSlider* slider_ = nullptr;
    QSpinBox* number_ = nullptr;
    QLabel* counts_ = nullptr;
    bool fromBorder_ = false;
};
