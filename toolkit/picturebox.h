#pragma once
// A picture panel: a widget whose pixels live in a kept image.
//
// The kept image is tiled and shares tiles with the pictures made from it
// and copied into it, so the cost of a change follows the area it touches.
// The screen is told only of the tiles and rectangles that changed since it
// was last told.
//
// All drawing (box lines, scaled painting, block transfers on hDC) lands in
// the kept image, so nothing drawn is lost on a repaint. AutoRedraw only
// decides whether the screen follows at once or at the next Refresh.
// Sizes and positions are pixels; the panel has no border, so Width equals
// ScaleWidth.

#include "toolkit/color.h"
#include "toolkit/gdi.h"
#include "toolkit/picture.h"
#include "toolkit/rasterops.h"
#include "toolkit/tiledimage.h"

#include <QRect>
#include <QRegion>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

namespace tk {

enum class DrawMode { Invert = 6, CopyPen = 13 };
enum class DrawStyle { Solid = 0, Dot = 2 };
enum class MousePointer { Default = 0, Arrow = 1, Cross = 2, SizeAll = 5, Custom = 99 };
enum class BoxFill { Outline, Filled };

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
    void SetPicture(const StdPicture& picture);
    // What the panel keeps now: background plus drawing.
    StdPicture Image() const;

    bool AutoRedraw() const { return autoRedraw_; }
    void SetAutoRedraw(bool on) { autoRedraw_ = on; }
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
    // Raise ToolkitError for a negative size or one past the panel limits.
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class PanelDeviceAccess;
    class Undo;
    // Combines block d of the kept image with the block of `src` at s.
    // Whole tiles copied onto whole tiles are shared, not copied. Callers
    // must clip. False when no memory was left for a tile.
    bool Combine(const QRect& d, const TiledImage& src, QPoint s, RasterOp op);
    // The same from a monochrome source: 1 becomes `one`, 0 `zero`.
    bool CombineMono(const QRect& d, const MonoSurface& src, QPoint s, std::uint32_t one, std::uint32_t zero,
                     RasterOp op);
    // Tile i for writing, copied first when shared.
    ColorSurface WriteTile(int i, Contents contents);
    void ShareTile(int i, const TiledImage& from, int j);
    // Records that drawing changed the kept image inside r.
    void Drawn(const QRect& r);
    // Tiles were replaced: with AutoRedraw on, the screen hears of them once
    // the current handler is done, so a fill followed by a picture costs one
    // repaint of what really changed.
    void TilesReplaced();
    QRegion ReplacedRegion() const;
    void SendToScreen();

    void Resize(int w, int h);
    void Restart();
    void InvertOrPaint(int x, int y, std::uint32_t pen);

    TiledImage kept_; // null while either side is 0
    // The tile serials as the screen was last told of them.
    std::vector<std::uint64_t> shown_;
    // Drawing not yet shown, with AutoRedraw off.
    QRegion drawn_;
    mutable StdPicture image_; // Image(), made once a change
    bool flushQueued_ = false;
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
