// SPDX-License-Identifier: MIT
#pragma once
// A picture panel: a widget whose pixels live in a kept image.
//
// All drawing (box lines, scaled painting, block transfers on hDC) lands in
// the kept image, so nothing drawn is lost on a repaint. AutoRedraw only
// decides whether the screen follows at once or at the next Refresh.
// Drawing is all or nothing: a call that cannot get the memory it needs
// leaves the panel as it was.
// Sizes and positions are pixels; the panel has no border, so Width equals
// ScaleWidth.

// The panel is a library of its own (velumbra_toolkit) above the pictures
// and raster operations; layers below it, such as the loader, must not
// reach it.
#ifndef VELUMBRA_PANEL_WIDGET
#error "toolkit/picturebox.h is the panel widget: link velumbra_toolkit to use it"
#endif

#include "toolkit/color.h"
#include "toolkit/drawing.h"
#include "toolkit/gdi.h"
#include "toolkit/picture.h"
#include "toolkit/zoom.h"

#include <QRect>
#include <QWidget>

#include <memory>
#include <optional>

namespace tk {

class KeptImage;
class ZoomedView;

enum class MousePointer { Default = 0, Arrow = 1, Cross = 2, SizeAll = 5, Custom = 99 };

// Button bits as the mouse events report them.
inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;
inline constexpr int kMiddleButton = 4;

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr, Color back = kWhite, Color fore = kBlack);
    ~PictureBox() override;

    StdPicture Picture() const { return picture_; }
    // Restarts the kept image from the picture. With AutoSize on, the panel
    // takes the picture's size; the empty picture leaves the size alone.
    // Raises ToolkitError for a size past the panel limits, or one there is
    // no memory for; the panel is then as it was.
    void SetPicture(const StdPicture& picture);
    // What the panel keeps now: background plus drawing.
    StdPicture Image() const;
    // The panel as it was when Picture() and Image() gave these two, at
    // that size (w x h; a side of 0 when `image` is empty): background
    // picture and kept image both, sharing their tiles, so that only the
    // tiles that differ from what the panel holds are replaced and
    // repainted. Raises as SetPicture does; the panel is then as it was.
    void PutBack(const StdPicture& picture, const StdPicture& image, int w, int h);

    bool AutoRedraw() const { return autoRedraw_; }
    void SetAutoRedraw(bool on);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);

    // Shows the kept image now: repaints what changed since the screen was
    // last told.
    void Refresh();
    // Drops kept drawing, back to the picture over BackColor.
    void Cls();

    Color BackColor() const { return back_; }
    // Also clears the panel to the new colour. System colour codes resolve
    // against the application palette.
    void SetBackColor(Color c);
    Color ForeColor() const { return fore_; }
    void SetForeColor(Color c);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Keep the overlap of the old kept image; new area gets BackColor.
    // Raise ToolkitError for a negative size, one past the panel limits or
    // one there is no memory for; the panel is then as it was.
    void SetWidth(int w);
    void SetHeight(int h);
    int ScaleWidth() const { return width_; }
    int ScaleHeight() const { return height_; }

    tk::DrawMode DrawMode() const { return drawMode_; }
    void SetDrawMode(tk::DrawMode m) { drawMode_ = m; }
    tk::DrawStyle DrawStyle() const { return drawStyle_; }
    void SetDrawStyle(tk::DrawStyle s) { drawStyle_ = s; }

    // A box from (x1, y1) to (x2, y2), both corners included, in either
    // order. Without a colour the pen is ForeColor. In Invert mode every
    // pixel of the figure is inverted exactly once, so the same box drawn
    // twice restores the panel. A filled box is solid whatever DrawStyle.
    void Line(float x1, float y1, float x2, float y2, BoxFill fill, std::optional<Color> color = std::nullopt);

    // Draws region (x2, y2, w2, h2) of the picture scaled nearest-neighbour
    // into region (x1, y1, w1, h1). Parts of the source region beyond the
    // picture draw nothing.
    void PaintPicture(const StdPicture& picture, float x1, float y1, float w1, float h1, float x2, float y2,
                      float w2, float h2);

    tk::MousePointer MousePointer() const { return pointer_; }
    void SetMousePointer(tk::MousePointer p);

    HDC hDC() const { return hdc_; }

    // How large the screen shows the panel; its pixels, sizes and drawing
    // stay the picture's. The widget takes the zoomed size, and the mouse
    // events report the picture pixel under the pointer: at one the point
    // as it is, else the whole pixel it lies in.
    tk::Zoom Zoom() const { return zoom_; }
    void SetZoom(tk::Zoom z);
    // The top-left screen point (widget pixels) of picture pixel p.
    QPoint ToScreen(QPoint p) const { return zoom_.ToScreen(p); }
    QPointF ToPicture(QPointF screen) const { return zoom_.ToPicture(screen); }

    // The buttons held as of the last mouse event, as bits.
    int HeldButtons() const { return heldButtons_; }

    // Bounds of what waits for Refresh, for tests.
    QRect PendingRect() const;

signals:
    // Button: 1 left, 2 right, 4 middle; in MouseMove the held buttons as
    // bits. Shift: 1 Shift, 2 Ctrl, 4 Alt. X, Y in panel pixels; while a
    // button is held, positions outside the panel are reported too.
    void MouseDown(int Button, int Shift, float X, float Y);
    void MouseMove(int Button, int Shift, float X, float Y);
    void MouseUp(int Button, int Shift, float X, float Y);
    // The kept image changed inside r (panel pixels), whether or not the
    // screen shows it yet. For watchers such as a magnifier; nothing is
    // spent on it while nobody listens.
    void Changed(const QRect& r);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Raises ToolkitError unless a panel can be w x h.
    static void CheckSize(int w, int h);
    void Resize(int w, int h);
    // The kept image restarts at w x h from `picture` over `back`; the
    // properties follow only when it could. A new size that cannot be had
    // raises; otherwise running out of memory changes nothing, silently.
    bool Restart(int w, int h, const StdPicture& picture, Color back);
    void TakeSize(int w, int h);

    std::unique_ptr<KeptImage> kept_;
    std::unique_ptr<ZoomedView> zoomed_; // made on the first zoom other than one
    tk::Zoom zoom_;
    int width_ = 0;
    int height_ = 0;
    StdPicture picture_;
    bool autoRedraw_ = false;
    bool autoSize_ = false;
    Color back_;
    Color fore_;
    tk::DrawMode drawMode_ = tk::DrawMode::CopyPen;
    tk::DrawStyle drawStyle_ = tk::DrawStyle::Solid;
    tk::MousePointer pointer_ = tk::MousePointer::Default;
    HDC hdc_ = 0;
    int heldButtons_ = 0;
};

} // namespace tk
