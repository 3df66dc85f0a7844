// SPDX-License-Identifier: MIT
#include "editor/view/loupeview.h"

#include "editor/view/panelpixels.h"
#include "editor/view/probe.h"
#include "toolkit/panel.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace tk;

namespace {

// Beyond the panel's edge: a dark grey that no picture pixel is mistaken
// for at a glance, and not near white.
constexpr std::uint32_t kOutside = 0xFF5A5A5Au;
// The near-white mark: magenta stripes, far from any pale colour.
constexpr std::uint32_t kMark = 0xFFFF00FFu;

// Halfway to mid grey: seen on white and on black alike.
constexpr std::uint32_t GridWord(std::uint32_t px)
{
    // Each channel is halved and raised by 0x40: white 0xFF gives 0xBF, black gives 0x40. Masking
    // with 0xFE first keeps a channel's low bit from shifting into its neighbour, and the sum
    // cannot overflow a channel.
    return 0xFF000000u | (((px & 0x00FEFEFEu) >> 1) + 0x00404040u);
}

} // namespace

LoupeView::LoupeView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LoupeView"));
    setFixedSize(kSide, kSide);
    // Qt no longer clears the background, so Render has to cover the area itself, even when there
    // is no panel.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is held, and Hovered would not follow a
    // free pointer.
    setMouseTracking(true);
    setAccessibleName(tr("Magnified view"));
    setAccessibleDescription(tr("The pixels around the probed point, magnified"));
}

void LoupeView::Show(const tk::Panel* panel, QPoint centre)
{
    if (panel == panel_ && centre == centre_ && probe_ == centre)
        return;
    const bool moved = panel != panel_ || centre != centre_;
    panel_ = panel;
    centre_ = centre;
    if (moved) {
        // Set directly, not through SetProbe: the whole view is repainted, so the old and new
        // cells need no updates of their own.
        probe_ = centre;
        update();
    } else {
        SetProbe(centre);
    }
}

void LoupeView::SetProbe(QPoint p)
{
    if (p == probe_)
        return;
    // CellRect depends on the probe passed in, so the old cell is marked before the change and the
    // new one after it.
    update(CellRect(probe_));
    probe_ = p;
    update(CellRect(probe_));
}

void LoupeView::SetZoom(int zoom)
{
    // A zoom outside kZooms is ignored, and so is the present one, so ZoomChanged is sent only for
    // a real change.
    if (std::find(kZooms.begin(), kZooms.end(), zoom) == kZooms.end() || zoom == zoom_)
        return;
    zoom_ = zoom;
    update();
    emit ZoomChanged(zoom_);
}

void LoupeView::ZoomStep(int direction)
{
    const auto* at = std::find(kZooms.begin(), kZooms.end(), zoom_);
    // At either end the clamp yields the present zoom again, which SetZoom ignores.
    const int i = std::clamp(int(at - kZooms.begin()) + (direction > 0 ? 1 : -1), 0, int(kZooms.size()) - 1);
    SetZoom(kZooms[std::size_t(i)]);
}

void LoupeView::SetHighlight(bool on)
{
    if (on == highlight_)
        return;
    highlight_ = on;
    update();
}

QPoint LoupeView::Origin() const
{
    // The panel pixel in the top left cell. With 15 cells it lies 7 left of and 7 above the
    // centre.
    return centre_ - QPoint(Cells() / 2, Cells() / 2);
}

QPoint LoupeView::CellAt(QPointF pos) const
{
    // Floor, not truncation: a drag can leave the view, and at zoom 8 the position -3 belongs to
    // cell -1, not 0.
    return Origin() + QPoint(int(std::floor(pos.x() / zoom_)), int(std::floor(pos.y() / zoom_)));
}

QRect LoupeView::CellRect(QPoint p) const
{
    // The reverse of CellAt: at zoom 8 the pixel 2 right of and 1 below the origin starts at
    // (16,8).
    const QPoint at = (p - Origin()) * zoom_;
    return QRect(at, QSize(zoom_, zoom_));
}

void LoupeView::PanelChanged(const QRect& r)
{
    if (!panel_ || !isVisible())
        return;
    // In panel pixels, like r, so a change outside the magnified part costs no repaint.
    const QRect shown(Origin(), QSize(Cells(), Cells()));
    const QRect hit = r & shown;
    if (hit.isEmpty())
        return;
    update(QRect((hit.topLeft() - Origin()) * zoom_, hit.size() * zoom_));
}

void LoupeView::Magnify(const QImage& block, QImage& out, int cx0, int cy0) const
{
    // Cell coordinates of the block's first pixel are (cx0, cy0); out holds
    // the block's cells, whole.
    const int z = zoom_;
    const bool grid = z >= kGridFrom;
    for (int by = 0; by < block.height(); ++by) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(block.constScanLine(by));
        for (int r = 0; r < z; ++r) {
            auto* dst = reinterpret_cast<std::uint32_t*>(out.scanLine(by * z + r));
            // The grid takes the last row and last column of each cell, and wins over the stripes
            // in both.
            const bool gridRow = grid && r == z - 1;
            for (int bx = 0; bx < block.width(); ++bx) {
                const std::uint32_t px = src[bx];
                std::uint32_t* cell = dst + bx * z;
                const bool mark = highlight_ && px != kOutside && NearWhite(FromStored(px));
                if (gridRow) {
                    std::fill_n(cell, z, GridWord(px));
                    continue;
                }
                if (mark) {
                    // Diagonal stripes two screen pixels wide, continuous
                    // from cell to cell.
                    const int row = (cy0 + by) * z + r;
                    // Row and column are summed and halved: sums 0 and 1 keep the pixel, 2 and 3
                    // are marked, 4 and 5 keep it again.
                    for (int c = 0; c < z; ++c)
                        cell[c] = (((row + (cx0 + bx) * z + c) >> 1) & 1) ? kMark : px;
                } else {
                    std::fill_n(cell, z, px);
                }
                if (grid)
                    cell[z - 1] = GridWord(px);
            }
        }
    }
}

void LoupeView::Render(QPainter& painter, const QRect& dirty)
{
    const QRect area = dirty & rect();
    if (area.isEmpty())
        return;
    if (!panel_) {
        painter.fillRect(area, palette().window());
        return;
    }
    const int z = zoom_;
    // Widened to whole cells: at zoom 8 a dirty area from x 10 to 20 takes cells 1 and 2, drawn
    // from 8 to 23. The clip below cuts off the excess.
    const int cx0 = area.left() / z, cy0 = area.top() / z;
    const int cx1 = area.right() / z, cy1 = area.bottom() / z;
    const QRect cells(cx0, cy0, cx1 - cx0 + 1, cy1 - cy0 + 1);
    ReadBlock(*panel_, cells.translated(Origin()), kOutside, block_);
    const QSize frameSize = cells.size() * z;
    // The frame is kept between paints and replaced only when the size changes.
    if (frame_.size() != frameSize)
        frame_ = QImage(frameSize, QImage::Format_RGB32);
    if (block_.isNull() || frame_.isNull())
        return;
    Magnify(block_, frame_, cx0, cy0);
    painter.setClipRect(area);
    painter.drawImage(QPoint(cx0 * z, cy0 * z), frame_);

    const QRect probe = CellRect(probe_);
    if (probe.intersects(area)) {
        // Red outside, white inside: shows on every colour.
        painter.setPen(QPen(QColor(0xE0, 0x10, 0x10), 2));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen's width, so the line stays within the cell that SetProbe repaints.
        painter.drawRect(QRectF(probe).adjusted(1, 1, -1, -1));
        if (z >= 6) {
            painter.setPen(QPen(Qt::white, 1));
            painter.drawRect(QRectF(probe).adjusted(2.5, 2.5, -2.5, -2.5));
        }
    }
    painter.setClipping(false);
}

void LoupeView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Rectangle by rectangle, so two distant probe cells do not bring in everything between them.
    for (const QRect& r : event->region())
        Render(painter, r);
}

bool LoupeView::Forward(QMouseEvent* event)
{
    // Only the target panel, and only while it is the one shown; otherwise a press would act on
    // pixels the user does not see.
    if (!target_ || panel_ != target_)
        return false;
    // The panel hears of the pointer in its screen pixels, whatever its zoom.
    const QPointF at(target_->ToScreen(CellAt(event->position())));
    QMouseEvent forwarded(event->type(), at, target_->Widget()->mapToGlobal(at), event->button(), event->buttons(),
                          event->modifiers());
    forwarding_ = true;
    // sendEvent returns once the panel has handled the event, so the flag covers just that time,
    // and the cursor read below is already the new one.
    QCoreApplication::sendEvent(target_->Widget(), &forwarded);
    forwarding_ = false;
    // Picture1's pointer tells whether a press would grab or mark; show it
    // here too.
    if (target_->Widget()->testAttribute(Qt::WA_SetCursor))
        setCursor(target_->Widget()->cursor());
    else
        unsetCursor();
    emit Forwarded();
    return true;
}

void LoupeView::mousePressEvent(QMouseEvent* event)
{
    Forward(event);
}

void LoupeView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint cell = CellAt(event->position());
    // During a drag, moves also arrive from outside the view; those are forwarded but do not count
    // as hovering.
    if (rect().contains(event->position().toPoint()))
        emit Hovered(cell);
    if (!Forward(event))
        unsetCursor();
}

void LoupeView::mouseReleaseEvent(QMouseEvent* event)
{
    Forward(event);
}

void LoupeView::wheelEvent(QWheelEvent* event)
{
    wheelRest_ += event->angleDelta().y();
    // 120 is one notch of a common wheel; finer devices send less at a time. Three deltas of 50
    // make one step and leave 30 for the next event.
    while (wheelRest_ >= 120) {
        ZoomStep(+1);
        wheelRest_ -= 120;
    }
    while (wheelRest_ <= -120) {
        ZoomStep(-1);
        wheelRest_ += 120;
    }
    event->accept();
}
