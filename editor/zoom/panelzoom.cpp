// SPDX-License-Identifier: MIT
#include "editor/zoom/panelzoom.h"

#include "editor/panels/panellayout.h"
#include "editor/panels/panelset.h"
#include "toolkit/panel.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using tk::Panel;

namespace {

// Room the grid's margins and a panel's label take around a panel.
constexpr int kFitMargin = 40;
// In the unit of angleDelta, eighths of a degree: 15 degrees, one notch of a common mouse wheel.
constexpr int kWheelNotch = 120;

// In() and Out() rely on this at either end: they ask for one step beyond, get the end step back,
// and nothing changes.
int Clamped(int step)
{
    return std::clamp(step, 0, int(tk::kZoomSteps.size()) - 1);
}

} // namespace

PanelZoom::PanelZoom(const PanelSet& panels, PanelLayout& layout, QObject* parent)
    : QObject(parent), panels_(panels), layout_(layout)
{
    // A panel in the set may be null, so each loop over Zoomed() checks for it.
    for (Panel* p : Zoomed())
        if (p)
            p->Widget()->installEventFilter(this);
}

QString PanelZoom::StepName(tk::Zoom z)
{
    return z.Down() > 1 ? QStringLiteral("1/%1").arg(z.Down()) : QString::number(z.Up());
}

std::vector<Panel*> PanelZoom::Zoomed() const
{
    // The thumbnail shows the picture scaled to its own square and keeps it.
    const PanelSet& p = panels_;
    return {p.Picture1,      p.Picture2,     p.Picture1Copy, p.PicImage, p.PicMask,
            p.PicScaleImage, p.PicScaleMask, p.PicDatei,     p.PicDummy};
}

// step_ is set first because Current() reads it, and Changed goes out last, when panels and layout
// already have the new zoom.
void PanelZoom::Apply(int step)
{
    step_ = step;
    const tk::Zoom z = Current();
    for (Panel* p : Zoomed())
        if (p)
            p->SetZoom(z);
    layout_.SetZoomed(!z.IsOne());
    emit Changed(step_);
}

void PanelZoom::SetStep(int step)
{
    step = Clamped(step);
    if (step != step_)
        Apply(step);
}

void PanelZoom::SetStepAbout(int step, const Panel* panel, QPointF at)
{
    step = Clamped(step);
    if (step == step_)
        return;
    QScrollArea* area = layout_.Area();
    QWidget* viewport = area->viewport();
    // Where the point lies in the viewport, taken before Apply() resizes the panels.
    const QPointF inView = QPointF(panel->Widget()->mapTo(viewport, QPoint(0, 0))) + at;
    // Divided by the old factor, this is the point in picture pixels, which the zoom does not
    // change.
    const QPointF picture = at / Current().Factor();
    Apply(step);
    // Measured in the scrolled widget, so that subtracting the viewport position gives the bar's
    // value. With the panel at 0 and the bars at 0, a pointer at 100 and factor 2 is picture point
    // 50; at factor 4 it lies at 200, and the bar goes to 100.
    const QPointF now =
        QPointF(panel->Widget()->mapTo(area->widget(), QPoint(0, 0))) + picture * Current().Factor();
    // The bars clamp to their range, so near an edge the point can still shift.
    area->horizontalScrollBar()->setValue(int(std::lround(now.x() - inView.x())));
    area->verticalScrollBar()->setValue(int(std::lround(now.y() - inView.y())));
}

void PanelZoom::Fit()
{
    const Panel* p = panels_.Picture1;
    if (p->Width() == 0 || p->Height() == 0) {
        One();
        return;
    }
    // The viewport's size as if no scroll bars were shown, so bars that the present zoom needs do
    // not make the room smaller.
    const QSize room = layout_.Area()->maximumViewportSize() - QSize(kFitMargin, kFitMargin);
    int best = 0;
    // The last step that fits wins, which relies on kZoomSteps ascending. When none fits, step 0
    // is used.
    for (int s = 0; s <= int(tk::kZoomSteps.size()) - 1; ++s) {
        const tk::Zoom z = tk::kZoomSteps[std::size_t(s)];
        if (z.ScreenSide(p->Width()) <= room.width() && z.ScreenSide(p->Height()) <= room.height())
            best = s;
    }
    SetStep(best);
}

bool PanelZoom::Wheel(const Panel* panel, QWheelEvent* wheel)
{
    // Fine wheels send parts of a notch, so the rest is carried over: three turns of 50 make 150,
    // one step with 30 left. Division truncates toward zero, so turning back works alike.
    wheelRest_ += wheel->angleDelta().y();
    const int notches = wheelRest_ / kWheelNotch;
    wheelRest_ -= notches * kWheelNotch;
    if (notches != 0)
        SetStepAbout(step_ + notches, panel, wheel->position());
    // Taken even when no full notch was reached, so that Ctrl+wheel does not scroll the area as
    // well.
    wheel->accept();
    return true;
}

bool PanelZoom::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (!(wheel->modifiers() & Qt::ControlModifier))
        return false;
    for (const Panel* p : Zoomed())
        if (p && p->Widget() == watched)
            return Wheel(p, wheel);
    return false;
}
