// SPDX-License-Identifier: MIT
#pragma once
// The zoom's items on "Ansicht" ("Vergrößern", "Verkleinern",
// "Originalgröße", "Einpassen" and the "Zoom" steps) and its field on the
// status bar.

#include "editor/zoom/panelzoom.h"

#include <QObject>

#include <vector>

class PanelLayout;
class QAction;
class QLabel;
class QMainWindow;
class QMenu;
struct PanelSet;

class ZoomMenu : public QObject {
    Q_OBJECT
public:
    ZoomMenu(QMainWindow& window, const PanelSet& panels, PanelLayout& layout);

    // Adds the items at the end of `view`.
    void createZoomItems(QMenu* view);
    PanelZoom& Zoom() { return zoom_; }

private:
    void Show(int step);

    QMainWindow& window_;
    PanelZoom zoom_;
    QLabel* status_ = nullptr;
    std::vector<QAction*> steps_;
    QAction* in_ = nullptr;
    QAction* out_ = nullptr;
};
