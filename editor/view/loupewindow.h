// SPDX-License-Identifier: MIT
#pragma once
// The loupe: a tool window beside the main window that magnifies the panel
// under the mouse and tells, in plain text a screen reader can read, what
// the probed pixel is and how the mask technique made it.
//
// It listens to the panels only while it is shown; hidden, it costs
// nothing.

#include <QMetaObject>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <vector>

struct PanelSet;
struct SelectionState;
class LoupeView;
class QAction;
class QPlainTextEdit;
namespace ModBitmap {
struct KeyCounts;
}
namespace tk {
class Panel;
}

class LoupeWindow : public QWidget {
    Q_OBJECT
public:
    // What the last open counted, or nullptr before any.
    using Counts = std::function<const ModBitmap::KeyCounts*()>;
    // More to say about a panel's point (what the key rule makes of it), one
    // line a line; empty for nothing.
    using MoreLines = std::function<QString(const tk::Panel* panel, QPoint p)>;
    // A tool window of `window`, probing its panels and its selection.
    LoupeWindow(QWidget& window, const PanelSet& panels, const SelectionState& selection, Counts counts);
    ~LoupeWindow() override;

    LoupeView* View() const { return view_; }
    QPlainTextEdit* Text() const { return text_; }
    QString ProbeLines() const;

    // Shows `panel`'s pixel p, as when the mouse moves there; a pinned
    // loupe stays where it is.
    void Track(const tk::Panel* panel, QPoint p);
    bool Pinned() const { return pinned_; }
    void SetPinned(bool on);
    // Moves to the next (or previous) near-white pixel and pins there.
    void StepNearWhite(int direction);
    void SetHighlight(bool on);
    void SetMoreLines(MoreLines more) { more_ = std::move(more); }

    // Beside the main window on its screen, never over it where there is
    // room.
    void PlaceBeside();

    // Whether it listens to the panels: only while shown.
    bool Listening() const { return !listening_.empty(); }
    // A picture was opened: the counts line changes.
    void PictureOpened();

    // The keys that work while the loupe is shown, in either window.
    enum class Key { Pin, ZoomIn, ZoomOut, NextNearWhite, PreviousNearWhite };
    QAction* KeyAction(Key k) const { return keys_[std::size_t(k)]; }

signals:
    void Shown(bool shown);
    // The loupe was pinned on pixel p of `panel`.
    void PinnedAt(const tk::Panel* panel, QPoint p);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void createKeys();
    void Listen(bool on);
    void OnPanelMove(int Button, int Shift, float X, float Y);
    void OnPanelChanged(const QRect& r);
    void ScheduleText();
    void RefreshText();
    // The panels whose pixels the probe reads.
    std::vector<tk::Panel*> Panels() const;

    QWidget& window_;
    const PanelSet& panels_;
    const SelectionState& selection_;
    Counts counts_;
    MoreLines more_;
    LoupeView* view_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    std::vector<QAction*> keys_;
    std::vector<QMetaObject::Connection> listening_;
    QString status_; // a line about pinning or the last search
    bool pinned_ = false;
    bool textQueued_ = false;
};
