// SPDX-License-Identifier: MIT
#pragma once
// The panel widget: a widget whose pixels live in a kept image. What it
// does as a panel is told in toolkit/panel.h; this header adds what only
// the code that creates panels or connects to them needs (the constructor
// and the signals) and the widget's insides.

// The panel is a library of its own (velumbra_toolkit) above the pictures
// and raster operations; layers below it, such as the loader, must not
// reach it.
#ifndef VELUMBRA_PANEL_WIDGET
#error "toolkit/picturebox.h is the panel widget: link velumbra_toolkit to use it"
#endif

#include "toolkit/panel.h"

#include <QRect>
#include <QWidget>

#include <memory>
#include <optional>

namespace tk {

class KeptImage;
class ZoomedView;

class PictureBox final : public QWidget, public Panel {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr, Color back = kWhite, Color fore = kBlack);
    ~PictureBox() override;

    // The widget behind a panel, to connect to its signals: null (or, for a
    // reference, std::bad_cast) when the panel is not a panel widget.
    static PictureBox* Of(Panel* panel) { return dynamic_cast<PictureBox*>(panel); }
    static PictureBox& Of(Panel& panel) { return dynamic_cast<PictureBox&>(panel); }

    QWidget* Widget() override { return this; }
    const QWidget* Widget() const override { return this; }
    QString Name() const override { return objectName(); }

    StdPicture Picture() const override { return picture_; }
    void SetPicture(const StdPicture& picture) override;
    StdPicture Image() const override;
    void PutBack(const StdPicture& picture, const StdPicture& image, int w, int h) override;

    bool AutoRedraw() const override { return autoRedraw_; }
    void SetAutoRedraw(bool on) override;
    bool AutoSize() const override { return autoSize_; }
    void SetAutoSize(bool on) override;

    void Refresh() override;
    void Cls() override;

    Color BackColor() const override { return back_; }
    void SetBackColor(Color c) override;
    Color ForeColor() const override { return fore_; }
    void SetForeColor(Color c) override;

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void SetWidth(int w) override;
    void SetHeight(int h) override;
    int ScaleWidth() const override { return width_; }
    int ScaleHeight() const override { return height_; }

    tk::DrawMode DrawMode() const override { return drawMode_; }
    void SetDrawMode(tk::DrawMode m) override { drawMode_ = m; }
    tk::DrawStyle DrawStyle() const override { return drawStyle_; }
    void SetDrawStyle(tk::DrawStyle s) override { drawStyle_ = s; }

    void Line(float x1, float y1, float x2, float y2, BoxFill fill,
              std::optional<Color> color = std::nullopt) override;
    void PaintPicture(const StdPicture& picture, float x1, float y1, float w1, float h1, float x2, float y2,
                      float w2, float h2) override;

    tk::MousePointer MousePointer() const override { return pointer_; }
    void SetMousePointer(tk::MousePointer p) override;

    tk::Zoom Zoom() const override { return zoom_; }
    void SetZoom(tk::Zoom z) override;
    QPoint ToScreen(QPoint p) const override { return zoom_.ToScreen(p); }
    QPointF ToPicture(QPointF screen) const override { return zoom_.ToPicture(screen); }

    HDC hDC() const override { return hdc_; }
    int HeldButtons() const override { return heldButtons_; }
    QRect PendingRect() const override;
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
