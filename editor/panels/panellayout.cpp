// SPDX-License-Identifier: MIT
#include "editor/panels/panellayout.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int kMargin = 6;   // around the grid, pixels
constexpr int kGap = 12;     // between cells
constexpr int kLabelGap = 2; // between a label and its panel

} // namespace

PanelLayout::PanelLayout(QMainWindow& window, QWidget* client, QSize designed)
    : QObject(&window), client_(client), designed_(designed)
{
    area_ = new QScrollArea(&window);
    area_->setObjectName(QStringLiteral("clientArea"));
    area_->setFrameShape(QFrame::NoFrame);
    // The keys stay the window's: arrows move a selection, not the view.
    area_->setFocusPolicy(Qt::NoFocus);
    area_->setWidgetResizable(false);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The area shows the window's own background, as the designed client
    // area did.
    area_->setBackgroundRole(QPalette::Window);
    area_->viewport()->setBackgroundRole(QPalette::Window);
    area_->setMinimumSize(designed);
    client->resize(designed);
    area_->setWidget(client);
    client->setBackgroundRole(QPalette::Window);
    window.setCentralWidget(area_);
    area_->installEventFilter(this);
    area_->viewport()->installEventFilter(this);
}

void PanelLayout::Capture(const std::vector<std::pair<QWidget*, QLabel*>>& labelled)
{
    for (const auto& [panel, label] : labelled) {
        items_.push_back(Item{panel, label, panel->geometry(), label->geometry()});
        panel->installEventFilter(this);
    }
    FitClient();
}

void PanelLayout::SetArrangement(Arrangement a)
{
    if (a == arrangement_)
        return;
    arrangement_ = a;
    Arrange();
}

void PanelLayout::SetZoomed(bool zoomed)
{
    if (zoomed == zoomed_)
        return;
    zoomed_ = zoomed;
    Arrange();
}

void PanelLayout::AllowShrinking()
{
    area_->setMinimumSize(QSize(0, 0));
}

void PanelLayout::Arrange()
{
    arranging_ = true;
    if (Shown() == Arrangement::Grid) {
        PlaceGrid();
    } else {
        for (const Item& it : items_) {
            it.panel->move(it.panelPlace.topLeft());
            it.label->move(it.labelPlace.topLeft());
        }
    }
    arranging_ = false;
    FitClient();
}

void PanelLayout::PlaceGrid()
{
    int cellW = 0, panelH = 0, labelH = 0;
    for (const Item& it : items_) {
        cellW = std::max({cellW, it.panel->width(), it.label->width()});
        panelH = std::max(panelH, it.panel->height());
        labelH = std::max(labelH, it.label->height());
    }
    cellW += kGap;
    const int cellH = labelH + kLabelGap + panelH + kGap;
    // The columns follow the area's width as if its vertical bar showed,
    // so that the bar coming or going never changes the grid.
    const int bar = area_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area_);
    const int room = std::max(area_->width(), designed_.width()) - bar - 2 * kMargin + kGap;
    const int cols = std::clamp(room / std::max(cellW, 1), 1, int(items_.size()));
    for (std::size_t k = 0; k < items_.size(); ++k) {
        const int x = kMargin + int(k % std::size_t(cols)) * cellW;
        const int y = kMargin + int(k / std::size_t(cols)) * cellH;
        items_[k].label->move(x, y);
        items_[k].panel->move(x, y + labelH + kLabelGap);
    }
}

QRect PanelLayout::Extent() const
{
    QRect extent(QPoint(0, 0), designed_);
    for (const Item& it : items_) {
        if (it.panel->isHidden())
            continue;
        const QRect g = it.panel->geometry();
        if (Shown() == Arrangement::Grid) {
            extent |= g.adjusted(0, 0, kMargin, kMargin);
            extent |= it.label->geometry();
            continue;
        }
        // As designed, the composite and the loaded file are cut off by the
        // bottom edge whatever they hold; that stays so, and "Nebeneinander"
        // shows them whole. Whatever else a panel shows past its designed
        // box is reachable.
        const QRect designed(QPoint(0, 0), designed_);
        if (g.right() > it.panelPlace.right() && it.panelPlace.right() <= designed.right())
            extent.setRight(std::max(extent.right(), g.right()));
        if (g.bottom() > it.panelPlace.bottom() && it.panelPlace.bottom() <= designed.bottom())
            extent.setBottom(std::max(extent.bottom(), g.bottom()));
    }
    return extent;
}

void PanelLayout::FitClient()
{
    const QSize need = Extent().size();
    const QSize room = area_->maximumViewportSize();
    if (need.width() <= room.width() && need.height() <= room.height()) {
        client_->resize(room);
        return;
    }
    const int bar = area_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area_);
    bool wide = need.width() > room.width();
    bool tall = need.height() > room.height();
    tall = tall || (wide && need.height() > room.height() - bar);
    wide = wide || (tall && need.width() > room.width() - bar);
    const QSize view(room.width() - (tall ? bar : 0), room.height() - (wide ? bar : 0));
    client_->resize(need.expandedTo(view));
}

bool PanelLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == area_->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ShiftModifier) {
            // Shift+wheel scrolls across, as in most programs.
            QScrollBar* bar = area_->horizontalScrollBar();
            const int lines = QApplication::wheelScrollLines();
            const int delta = wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
            bar->setValue(bar->value() - delta * lines * bar->singleStep() / 120);
            return true;
        }
        return false;
    }
    if (watched == area_) {
        if (event->type() == QEvent::Resize) {
            if (Shown() == Arrangement::Grid)
                Arrange();
            else
                FitClient();
        }
        return false;
    }
    if (!arranging_ &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        // A panel that takes a new size may need a new grid, or more room.
        if (Shown() == Arrangement::Grid)
            Arrange();
        else
            FitClient();
    }
    return false;
}
