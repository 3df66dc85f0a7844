// SPDX-License-Identifier: MIT
#pragma once
// What the window's parts, the mask builder and most tests need of a
// picture panel: its picture and kept image, its size and properties, its
// graphics methods and device, its widget. The panel widget
// (toolkit/picturebox.h) implements it; only the code that creates panels
// or connects to their signals includes that header, so a change to the
// widget's insides rebuilds that code alone.
//
// All drawing (box lines, scaled painting, block transfers on hDC) lands in
// the kept image, so nothing drawn is lost on a repaint. AutoRedraw only
// decides whether the screen follows at once or at the next Refresh.
// Drawing is all or nothing: a call that cannot get the memory it needs
// leaves the panel as it was.
// Sizes and positions are pixels; the panel has no border, so Width equals
// ScaleWidth.

// Panels are in the library of the panel widget (velumbra_toolkit), above
// the pictures and raster operations; layers below it, such as the loader,
// must not reach them.
#ifndef VELUMBRA_PANEL_WIDGET
#error "toolkit/panel.h is the panel widget's interface: link velumbra_toolkit to use it"
#endif

#include "toolkit/color.h"
#include "toolkit/drawing.h"
#include "toolkit/gdi.h"
#include "toolkit/picture.h"
#include "toolkit/zoom.h"

#include <QPointF>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace tk {

enum class MousePointer { Default = 0, Arrow = 1, Cross = 2, SizeAll = 5, Custom = 99 };

// Button bits as the mouse events report them.
inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;
inline constexpr int kMiddleButton = 4;

class Panel {
public:
    virtual ~Panel() = default;

    // The widget on the screen: its place, parent, tooltip, focus and
    // events. Its object name is the panel's name.
    virtual QWidget* Widget() = 0;
    virtual const QWidget* Widget() const = 0;
    virtual QString Name() const = 0;

    virtual StdPicture Picture() const = 0;
    // Restarts the kept image from the picture. With AutoSize on, the panel
    // takes the picture's size; the empty picture leaves the size alone.
    // Raises ToolkitError for a size past the panel limits, or one there is
    // no memory for; the panel is then as it was.
    virtual void SetPicture(const StdPicture& picture) = 0;
    // What the panel keeps now: background plus drawing.
    virtual StdPicture Image() const = 0;
    // The panel as it was when Picture() and Image() gave these two, at
    // that size (w x h; a side of 0 when `image` is empty): background
    // picture and kept image both, sharing their tiles, so that only the
    // tiles that differ from what the panel holds are replaced and
    // repainted. Raises as SetPicture does; the panel is then as it was.
    virtual void PutBack(const StdPicture& picture, const StdPicture& image, int w, int h) = 0;

    virtual bool AutoRedraw() const = 0;
    virtual void SetAutoRedraw(bool on) = 0;
    virtual bool AutoSize() const = 0;
    virtual void SetAutoSize(bool on) = 0;

    // Shows the kept image now: repaints what changed since the screen was
    // last told.
    virtual void Refresh() = 0;
    // Drops kept drawing, back to the picture over BackColor.
    virtual void Cls() = 0;

    virtual Color BackColor() const = 0;
    // Also clears the panel to the new colour. System colour codes resolve
    // against the application palette.
    virtual void SetBackColor(Color c) = 0;
    virtual Color ForeColor() const = 0;
    virtual void SetForeColor(Color c) = 0;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Keep the overlap of the old kept image; new area gets BackColor.
    // Raise ToolkitError for a negative size, one past the panel limits or
    // one there is no memory for; the panel is then as it was.
    virtual void SetWidth(int w) = 0;
    virtual void SetHeight(int h) = 0;
    virtual int ScaleWidth() const = 0;
    virtual int ScaleHeight() const = 0;

    virtual tk::DrawMode DrawMode() const = 0;
    virtual void SetDrawMode(tk::DrawMode m) = 0;
    virtual tk::DrawStyle DrawStyle() const = 0;
    virtual void SetDrawStyle(tk::DrawStyle s) = 0;

    // A box from (x1, y1) to (x2, y2), both corners included, in either
    // order. Without a colour the pen is ForeColor. In Invert mode every
    // pixel of the figure is inverted exactly once, so the same box drawn
    // twice restores the panel. A filled box is solid whatever DrawStyle.
    virtual void Line(float x1, float y1, float x2, float y2, BoxFill fill,
                      std::optional<Color> color = std::nullopt) = 0;

    // Draws region (x2, y2, w2, h2) of the picture scaled nearest-neighbour
    // into region (x1, y1, w1, h1). Parts of the source region beyond the
    // picture draw nothing.
    virtual void PaintPicture(const StdPicture& picture, float x1, float y1, float w1, float h1, float x2,
                              float y2, float w2, float h2) = 0;

    virtual tk::MousePointer MousePointer() const = 0;
    virtual void SetMousePointer(tk::MousePointer p) = 0;

    virtual HDC hDC() const = 0;

    // How large the screen shows the panel; its pixels, sizes and drawing
    // stay the picture's. The widget takes the zoomed size, and the mouse
    // events report the picture pixel under the pointer: at one the point
    // as it is, else the whole pixel it lies in.
    virtual tk::Zoom Zoom() const = 0;
    virtual void SetZoom(tk::Zoom z) = 0;
    // The top-left screen point (widget pixels) of picture pixel p.
    virtual QPoint ToScreen(QPoint p) const = 0;
    virtual QPointF ToPicture(QPointF screen) const = 0;

    // The buttons held as of the last mouse event, as bits.
    virtual int HeldButtons() const = 0;

    // Bounds of what waits for Refresh, for tests.
    virtual QRect PendingRect() const = 0;

protected:
    Panel() = default;
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;
};

// A panel of its own, on no window, for work off the screen (the tests and
// the benchmarks): a panel widget without a parent.
std::unique_ptr<Panel> NewPanel(Color back = kWhite, Color fore = kBlack);

} // namespace tk
