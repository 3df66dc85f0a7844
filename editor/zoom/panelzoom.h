// SPDX-License-Identifier: MIT
#pragma once
// One zoom for all the picture panels, so that they stay comparable: the
// steps, and zooming about a point so that the picture pixel under it stays
// under it. Ctrl+wheel over a panel zooms about the pointer.

#include "toolkit/zoom.h"

#include <QObject>
#include <QPointF>

#include <vector>

class PanelLayout;
struct PanelSet;
namespace tk {
class Panel;
}

class PanelZoom : public QObject {
    Q_OBJECT
public:
    PanelZoom(const PanelSet& panels, PanelLayout& layout, QObject* parent);

    // The index into tk::kZoomSteps.
    int Step() const { return step_; }
    tk::Zoom Current() const { return tk::kZoomSteps[std::size_t(step_)]; }

    // Every panel at `step` (clamped to the steps); the view keeps its top
    // left corner.
    void SetStep(int step);
    // The same, keeping the picture point under `at` (a point of `panel`,
    // in its widget pixels) where it is in the scrolling area.
    void SetStepAbout(int step, const tk::Panel* panel, QPointF at);
    void In() { SetStep(step_ + 1); }
    void Out() { SetStep(step_ - 1); }
    void One() { SetStep(tk::kZoomOneStep); }
    // The largest step at which the working picture fits the visible part
    // of the area; one while there is no picture.
    void Fit();

    // How a step reads: "1/8", "1", "16".
    static QString StepName(tk::Zoom z);

signals:
    void Changed(int step);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<tk::Panel*> Zoomed() const;
    void Apply(int step);
    bool Wheel(const tk::Panel* panel, class QWheelEvent* wheel);

    const PanelSet& panels_;
    PanelLayout& layout_;
    int step_ = tk::kZoomOneStep;
    int wheelRest_ = 0;
};
