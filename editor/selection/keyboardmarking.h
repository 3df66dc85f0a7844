// SPDX-License-Identifier: MIT
#pragma once
// Marking by keyboard. With the mark tool on and nothing marked, the arrows
// move a cross-hair over Picture1, Space starts a marking there as a press
// would, the arrows stretch it as moves would, and Return ends it as the
// release would. From then on the selection's own keys apply.

#include <QObject>
#include <QPoint>

class CrossHair;
class QWidget;
class Gestures;
class Selection;
class SelectionHost;
struct PanelSet;

class KeyboardMarking : public QObject {
    Q_OBJECT
public:
    KeyboardMarking(const PanelSet& panels, Selection& selection, Gestures& gestures);

    // Space on `window` starts a marking while the cross-hair shows, and
    // only then: otherwise it stays what else the window gives it (the
    // loupe's pin). The press it stands for is a step of `host`'s.
    void WatchSpace(QWidget* window, SelectionHost& host);

    // Each returns whether it took the key; a key not taken goes on to the
    // selection's keys.
    bool Arrow(int dx, int dy);
    bool Start();
    bool Finish();
    // Esc: a marking under way by keyboard ends as the selection's Esc ends
    // one; the cross-hair goes.
    void Escape();

    bool Marking() const { return marking_; }
    QPoint Cursor() const { return at_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool WantsSpace() const;
    // Tool on, nothing marked or floating, no mouse gesture under way.
    bool Applies() const;
    void Show();
    void Hide();

    const PanelSet& p_;
    Selection& sel_;
    Gestures& gestures_;
    CrossHair* cross_ = nullptr; // made on first use, owned by Picture1
    SelectionHost* host_ = nullptr;
    QPoint at_;
    QPoint from_;
    bool shown_ = false;
    bool marking_ = false;
};
