// SPDX-License-Identifier: MIT
#pragma once
// "Velumbra - Hintergrund": the working picture drawn on another
// background than white (a checkerboard, black, a chosen colour or a
// chosen picture) through the same AND-then-XOR as the drag, so that a
// pale halo shows where it will be seen. It follows the panels while it is
// shown; hidden, it costs nothing.

#include "toolkit/color.h"

#include <QImage>
#include <QMetaObject>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QRadioButton;
struct PanelSet;
struct SelectionState;
namespace tk {
class Panel;
}

class BackgroundWindow : public QWidget {
    Q_OBJECT
public:
    enum class Backdrop { Checkerboard, Black, Colour, Picture };

    BackgroundWindow(QWidget& window, const PanelSet& panels, const SelectionState& selection);
    ~BackgroundWindow() override;

    // What "Farbe…" and "Bild…" ask; nothing when cancelled. The colour
    // dialog and the open dialog unless replaced.
    using ColourAsk = std::function<std::optional<tk::Color>(tk::Color initial)>;
    using PictureAsk = std::function<std::optional<QImage>()>;
    void SetAsks(ColourAsk colour, PictureAsk picture);

    void SetBackdrop(Backdrop b);
    Backdrop CurrentBackdrop() const { return backdrop_; }
    QRadioButton* Choice(Backdrop b) const { return choices_[std::size_t(b)]; }
    // The picture drawn on the backdrop.
    tk::Panel* Canvas() const { return canvas_; }

    // Draws again now (it also does so by itself as the panels change).
    void Redraw();

signals:
    void Shown(bool shown);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Choose(Backdrop b);
    void Listen(bool on);
    void Schedule();
    QImage BackdropImage(int w, int h) const;

    const PanelSet& panels_;
    const SelectionState& selection_;
    ColourAsk askColour_;
    PictureAsk askPicture_;
    Backdrop backdrop_ = Backdrop::Checkerboard;
    tk::Color colour_ = 0x808080;
    QImage picture_;
    tk::Panel* canvas_ = nullptr;
    std::array<QRadioButton*, 4> choices_{};
    std::vector<QMetaObject::Connection> listening_;
    bool queued_ = false;
};
