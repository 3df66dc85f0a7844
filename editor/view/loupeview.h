// SPDX-License-Identifier: MIT
#pragma once
// The loupe's magnified view: a square of one panel's pixels around a
// point, each pixel a cell of zoom x zoom screen pixels, a grid between the
// cells from 6x up, the probed pixel outlined and, when asked, near-white
// pixels marked with a pattern. Over Picture1 the view also works as
// Picture1: presses, moves and releases go to Picture1 at the pixel under
// the mouse.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <array>

namespace tk {
class Panel;
}

class LoupeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 224;
    static constexpr std::array<int, 9> kZooms = {2, 3, 4, 6, 8, 12, 16, 24, 32};
    static constexpr int kFirstZoom = 8;
    static constexpr int kGridFrom = 6;

    explicit LoupeView(QWidget* parent = nullptr);

    // Shows `panel` with its pixel `centre` in the middle; nullptr shows
    // nothing.
    void Show(const tk::Panel* panel, QPoint centre);
    const tk::Panel* Panel() const { return panel_; }
    QPoint Centre() const { return centre_; }
    // The outlined pixel, in panel coordinates.
    void SetProbe(QPoint p);
    QPoint Probe() const { return probe_; }

    int Zoom() const { return zoom_; }
    void SetZoom(int zoom);
    // One step up (+1) or down (-1), within 2x to 32x.
    void ZoomStep(int direction);

    void SetHighlight(bool on);

    // Picture1, to which the view hands the mouse while it shows it.
    void SetWorkTarget(tk::Panel* target) { target_ = target; }

    // The panel's pixels changed inside r: repaint the cells over them.
    void PanelChanged(const QRect& r);

    // True while a mouse event the view handed on reaches Picture1.
    bool Forwarding() const { return forwarding_; }

    // The panel pixel under a point of the view, also outside the view.
    QPoint CellAt(QPointF pos) const;
    // The top-left pixel shown.
    QPoint Origin() const;
    // Paints the view's area `dirty` (view pixels).
    void Render(QPainter& painter, const QRect& dirty);

    QSize sizeHint() const override { return QSize(kSide, kSide); }

signals:
    // The mouse is over the cell of panel pixel p.
    void Hovered(QPoint p);
    void ZoomChanged(int zoom);
    // A mouse event went to Picture1, which may have changed its pointer.
    void Forwarded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int Cells() const { return (kSide + zoom_ - 1) / zoom_; }
    QRect CellRect(QPoint p) const;
    // Hands the event to Picture1 at the pixel under it, as Picture1's own.
    bool Forward(QMouseEvent* event);
    void Magnify(const QImage& block, QImage& out, int cx0, int cy0) const;

    const tk::Panel* panel_ = nullptr;
    tk::Panel* target_ = nullptr;
    QPoint centre_;
    QPoint probe_;
    int zoom_ = kFirstZoom;
    bool highlight_ = false;
    bool forwarding_ = false;
    int wheelRest_ = 0; // wheel turns below one step, kept for the next
    QImage block_;      // scratch: the panel pixels of one repaint
    QImage frame_;      // scratch: those pixels magnified
};
