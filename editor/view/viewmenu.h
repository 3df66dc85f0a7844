// SPDX-License-Identifier: MIT
#pragma once
// "&Ansicht": the loupe, its near-white marks, and the side-by-side layout.

#include "editor/view/loupewindow.h"

class PanelLayout;
class StepWindow;
class QAction;
class QMainWindow;
struct PanelSet;
struct SelectionState;

class ViewMenu {
public:
    ViewMenu(QMainWindow& window, const PanelSet& panels, const SelectionState& selection,
             LoupeWindow::Counts counts);

    // The menu, before "&Hilfe" when that is already there; "Nebeneinander"
    // switches `layout`.
    void createViewMenu(PanelLayout& layout);
    // The loupe window, made on first use.
    LoupeWindow* Loupe();
    // "Schritt für Schritt", made on first use.
    StepWindow* Steps();
    // A picture was opened: a loupe shown tells its counts.
    void PictureOpened();
    // What else the loupe says about a point (LoupeWindow::SetMoreLines).
    void SetLoupeLines(LoupeWindow::MoreLines more);

private:
    // The loupe's pinned pixel is the step window's chosen pixel.
    void Link();

    QMainWindow& window_;
    const PanelSet& panels_;
    const SelectionState& selection_;
    LoupeWindow::Counts counts_;
    LoupeWindow::MoreLines more_;
    LoupeWindow* loupe_ = nullptr;
    QAction* lupeAction_ = nullptr;
    QAction* nearWhiteAction_ = nullptr;
    QAction* sideBySideAction_ = nullptr;
    StepWindow* steps_ = nullptr;
    QAction* stepsAction_ = nullptr;
};
