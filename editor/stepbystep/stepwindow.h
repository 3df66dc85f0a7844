// SPDX-License-Identifier: MIT
#pragma once
// "Velumbra - Schritt für Schritt": the raster operations of the last
// command, one row each. Choosing a row shows every panel as it was right
// after it, the changed block outlined; while a row before the last is
// shown the main window is held. A chosen pixel is followed through the
// rows in bits, and the what-if switches replay the command with one thing
// changed.
//
// It records only while shown; hidden, it costs nothing.

#include "editor/stepbystep/stepoutline.h"
#include "editor/stepbystep/steppanels.h"
#include "editor/stepbystep/whatif.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <memory>

struct PanelSet;
class HoldGate;
class QAction;
class QButtonGroup;
class QLabel;
class QListWidget;
class QTimer;
class Recorder;

class StepWindow : public QWidget {
    Q_OBJECT
public:
    // A tool window of `window`; `toggle` is the menu item that shows it,
    // which keeps working while the main window is held.
    StepWindow(QWidget& window, const PanelSet& panels, QAction* toggle);
    ~StepWindow() override;

    Recorder& Recording() const { return *recorder_; }
    QListWidget* Rows() const { return rows_; }
    QListWidget* BitsList() const { return bits_; }
    QLabel* Status() const { return status_; }
    QLabel* WhatIfCount() const { return whatIfCount_; }
    const StepOutline& Outline() const { return *outline_; }

    // Beside the main window, never over it where there is room.
    void Place();
    QSize sizeHint() const override;
    // Shows the panels right after row `row` (0 = the first); the last row
    // or a row past it is the present.
    void ShowRow(int row);
    // Back to the present, exactly as it was.
    void ReturnToPresent();
    bool Held() const;
    // Steps on at about four rows a second, stopping at the last.
    void Play();
    bool Playing() const;
    // Follows point p of panel `panel` (StepPanels numbering).
    void ChoosePixel(int panel, QPoint p);
    // The pixel under a click at point `onWidget` of panel `panel`'s widget,
    // at whatever zoom the panel is shown.
    void ChooseClickedPixel(int panel, QPointF onWidget);
    // The same as ChoosePixel for a panel given by itself (the loupe's
    // pinned pixel, already a picture point).
    void ChoosePanelPixel(const QWidget* panel, QPoint p);
    void ChooseWhatIf(WhatIf w);
    const WhatIfResult& LastWhatIf() const { return whatIf_; }

signals:
    void Shown(bool shown);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void createKeys();
    QWidget* createWhatIf();
    void RowsChanged();
    void ListRows();
    void OnCurrentRow(int row);
    void Hold();
    void SayStatus();
    void UpdateBits();
    void UpdateWhatIf();
    void PlayStep();

    QWidget& window_;
    StepPanels panels_;
    std::unique_ptr<Recorder> recorder_;
    HoldGate* gate_ = nullptr;
    // Lives over a panel, whose end it shares.
    QPointer<StepOutline> outline_;
    QListWidget* rows_ = nullptr;
    QListWidget* bits_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* whatIfCount_ = nullptr;
    QLabel* whatIfWhy_ = nullptr;
    QLabel* whatIfReplayed_ = nullptr;
    QLabel* whatIfReal_ = nullptr;
    QButtonGroup* whatIfGroup_ = nullptr;
    QTimer* player_ = nullptr;
    QTimer* listTimer_ = nullptr;
    QElapsedTimer listClock_;
    PanelShots present_;
    bool held_ = false;
    bool refused_ = false;
    int shownRow_ = -1;
    int listedCommand_ = -1; // the command whose rows the list holds
    int pixelPanel_ = -1;
    QPoint pixel_;
    WhatIf whatIfChoice_ = WhatIf::None;
    WhatIfResult whatIf_;
};
