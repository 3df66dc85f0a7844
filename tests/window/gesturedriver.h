// SPDX-License-Identifier: MIT
#pragma once
// Real mouse events for a widget, plus the pictures, the reference model of
// image and mask, and the comparisons that the gesture tests share.
//
// The events go through QCoreApplication::sendEvent, so they reach the
// widget's own mouse handlers exactly as the event loop would deliver them.

#include "editor/form1.h"
#include "editor/selection/selectionstate.h"
#include "support/images.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QEvent>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace gesturetest {

// Keeps the set of held buttons as a physical mouse does: a press adds its
// button, a release removes it, a move reports what is held.
class GestureDriver {
public:
    explicit GestureDriver(QWidget* target) : target_(target) {}

    void Press(Qt::MouseButton b, QPointF at);
    void Press(Qt::MouseButton b) { Press(b, pos_); }
    // A move with the held buttons.
    void Move(QPointF at);
    void Release(Qt::MouseButton b, QPointF at);
    void Release(Qt::MouseButton b) { Release(b, pos_); }
    // The button comes up where the widget never hears of it (the release
    // went to another window).
    void LoseRelease(Qt::MouseButton b) { held_ &= ~Qt::MouseButtons(b); }
    // A move reporting `held` whatever was pressed here: a stray event.
    void MoveReporting(Qt::MouseButtons held, QPointF at);

    Qt::MouseButtons Held() const { return held_; }
    QPointF Position() const { return pos_; }

private:
    void Send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPointF at);

    QWidget* target_;
    Qt::MouseButtons held_ = Qt::NoButton;
    QPointF pos_;
};

// One step of a scripted gesture.
struct Step {
    enum class Kind { Press, Move, Release, LostRelease };
    Kind kind;
    Qt::MouseButton button;
    QPointF at;
};

inline Step Down(Qt::MouseButton b, double x, double y)
{
    return {Step::Kind::Press, b, {x, y}};
}
inline Step Down(double x, double y)
{
    return Down(Qt::LeftButton, x, y);
}
inline Step To(double x, double y)
{
    return {Step::Kind::Move, Qt::NoButton, {x, y}};
}
inline Step Up(Qt::MouseButton b = Qt::LeftButton)
{
    return {Step::Kind::Release, b, {}};
}
inline Step Lost(Qt::MouseButton b = Qt::LeftButton)
{
    return {Step::Kind::LostRelease, b, {}};
}

// Releases happen where the last step left the mouse.
void Play(GestureDriver& d, const std::vector<Step>& steps);

// A picture with white (transparent) pixels scattered over distinct colours,
// none of them white or black, so that a pixel out of place shows.
QImage PatternPicture(int w, int h);

// Saves the picture as PNG in `dir` and opens it in the window.
testing::AssertionResult OpenPicture(Form1& w, const QTemporaryDir& dir, const QImage& picture);

// Cut-out image and mask as the mask technique defines them.
struct Rasters {
    QImage image;
    QImage mask;
};

// White pixels become transparent: image black, mask white; all others
// keep their colour with a black mask.
Rasters MaskedFrom(const QImage& picture);
Rasters FromPanels(const Form1& w);
Rasters FloatingPanels(const Form1& w);
// The block r of both rasters (r lies inside them).
Rasters BlockOf(const Rasters& r, const QRect& block);
// A transparent hole over r.
void CutHole(Rasters& r, const QRect& hole);
// The selection placed with its top-left at `at`: where its mask is black
// it covers what lies beneath, elsewhere nothing changes. Parts outside the
// rasters are dropped.
void Stamp(Rasters& r, const Rasters& selection, QPoint at);
// The image over white through the mask.
QImage Composite(const Rasters& r);
// Draws the selection on `onto` as a drag does: image where its mask is
// black, the rest untouched.
QImage Overlay(const QImage& onto, const Rasters& selection, QPoint at);

// `picture` with the inverted dotted box (x1, y1)-(x2, y2), both corners
// included, drawn by a panel of our own.
QImage WithFrame(const QImage& picture, int x1, int y1, int x2, int y2);

using testsupport::SameImage;

// Selection corners (X1, Y1)-(X2, Y2).
struct Corners {
    int x1, y1, x2, y2;
};
// The X2 - X1 by Y2 - Y1 block at (X1, Y1).
QRect BlockRect(const Corners& c);
Corners CornersOf(const SelectionState& s);
testing::AssertionResult CornersAre(const SelectionState& s, const Corners& c);
QImage Framed(const QImage& picture, const Corners& c);

testing::AssertionResult OnlyBlackAndWhite(const QImage& mask);
testing::AssertionResult BlackUnderWhite(const Rasters& r);
// What must hold between any two events: the mask only black and white, the
// image black under it wherever it is white (for image and mask and for the
// floating pair), and while nothing floats Picture1 is the composite plus a
// frame, which is there while a marking is in progress and while a marked
// rectangle has not been lifted.
testing::AssertionResult Invariants(const Form1& w, bool markingInProgress);

// Every field of the state, in declaration order, for whole-state checks.
std::vector<int> Fields(const SelectionState& s);

// Every panel of the window, the hidden ones included.
std::vector<tk::Panel*> AllPanels(const Form1& w);
// The panel as the widget that receives the mouse.
QWidget* PanelWidget(tk::Panel* panel);

// Everything a command may change, to check that a refused one changes
// none of it.
struct Snapshot {
    QString caption;
    std::vector<QImage> kept, background;
    std::vector<QSize> sizes;
    std::vector<std::string> names;
    std::vector<int> state;
};
Snapshot Take(const Form1& w);
testing::AssertionResult Unchanged(const Form1& w, const Snapshot& before);
// Two snapshots agree in everything but where they came from: the same
// caption, panels and state.
testing::AssertionResult SameSnapshot(const Snapshot& now, const Snapshot& before);

// AutoRedraw of the seven panels that the drawing bracket switches.
std::vector<bool> BracketPanels(const Form1& w);

// A window with a pattern picture opened, and a mouse on its Picture1.
struct Session {
    explicit Session(int width = 40, int height = 30)
        : picture(PatternPicture(width, height)), original(MaskedFrom(picture))
    {
    }
    // Opens the picture and, unless told otherwise, chooses the mark tool.
    enum class Tool { Off, Mark };
    testing::AssertionResult Start(Tool tool = Tool::Mark);
    void Menu(int index) { w.MenuItem(index)->trigger(); }

    QTemporaryDir dir;
    QImage picture;
    Rasters original;
    Form1 w;
    GestureDriver d{PanelWidget(w.Picture1)};
};

// Follows which press began the gesture, as a user watching the screen
// would, to know when a rubber band must be on Picture1. Every event of a
// checked sequence goes through it.
class Tracker {
public:
    explicit Tracker(Session& s) : s_(s) {}

    void Press(Qt::MouseButton b, QPointF at);
    void Move(QPointF at);
    void Release(Qt::MouseButton b);
    void LoseRelease(Qt::MouseButton b) { s_.d.LoseRelease(b); }
    void StrayMove(Qt::MouseButtons held, QPointF at);
    // A menu command that changes Picture1 ends a gesture in progress as its
    // release would.
    void Menu(int index);
    // The same for a command of its own menu item ("Einfügen", say).
    void Trigger(QAction* command);
    bool Marking() const { return marking_; }
    bool InGesture() const { return gesture_ != Qt::NoButton; }

private:
    void EndGesture();

    Session& s_;
    Qt::MouseButton gesture_ = Qt::NoButton;
    bool marking_ = false;
};

} // namespace gesturetest
