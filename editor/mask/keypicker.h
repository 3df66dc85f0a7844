// SPDX-License-Identifier: MIT
#pragma once
// "Aus dem Bild…": the next click on one of the window's picture panels
// picks the colour under it as the key. The click is taken whole (press,
// moves and release), so it never also marks, lifts or drags; Esc gives
// up picking.

#include "toolkit/color.h"

#include <QObject>

struct PanelSet;
namespace tk {
class Panel;
}

class KeyPicker : public QObject {
    Q_OBJECT
public:
    KeyPicker(const PanelSet& panels, QObject* parent);
    ~KeyPicker() override;

    void Start();
    void Cancel();
    bool Picking() const { return picking_; }

signals:
    // The colour under the click, 0x00BBGGRR.
    void Picked(tk::Color colour);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One of the window's picture panels, or nullptr.
    tk::Panel* PanelOf(QObject* watched) const;
    void Stop();

    const PanelSet& panels_;
    bool picking_ = false;
    bool swallowing_ = false; // the picking click's moves and release are ours too
};
