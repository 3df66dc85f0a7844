// SPDX-License-Identifier: MIT
#pragma once
// "Ansicht ▸ Auf Hintergrund": shows and hides the background window,
// which is made on first use.

class BackgroundWindow;
class QAction;
class QMainWindow;
struct PanelSet;
struct SelectionState;

class BackgroundView {
public:
    BackgroundView(QMainWindow& window, const PanelSet& panels, const SelectionState& selection);

    // The item in "&Ansicht", before its first separator (the zoom items).
    void createViewItem();
    BackgroundWindow* Window();
    QAction* Item() const { return item_; }

private:
    QMainWindow& window_;
    const PanelSet& panels_;
    const SelectionState& selection_;
    BackgroundWindow* background_ = nullptr;
    QAction* item_ = nullptr;
};
