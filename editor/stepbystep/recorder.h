// SPDX-License-Identifier: MIT
#pragma once
// Records the raster operations of the last command, with every panel as it
// was right after each. It listens only while recording: off, no sink is
// installed and nothing is kept.
//
// A command starts with the first operation after a press of a key or a
// button in the main window; presses that change nothing leave the rows
// of the command before.

#include "editor/stepbystep/steppanels.h"
#include "editor/stepbystep/steprow.h"
#include "toolkit/transferlog.h"

#include <QObject>
#include <QPointF>

#include <cstdint>
#include <vector>

class QWidget;

class Recorder : public QObject, private tk::TransferSink {
    Q_OBJECT
public:
    Recorder(const StepPanels& panels, QWidget& window);
    ~Recorder() override;

    // On: installs the sink and watches the main window for the start of
    // each command. Off: both go, and the rows with them.
    void SetRecording(bool on);
    bool Recording() const { return recording_; }
    // While paused, operations are carried out unrecorded: the window's own
    // showing of the past.
    void SetPaused(bool on) { paused_ = on; }

    // The next operation starts a new command.
    void NewCommand() { pending_ = true; }

    // A row whose `after` is empty belongs to an earlier drag move of the
    // command: its pictures are not kept.
    const std::vector<StepRow>& Rows() const { return rows_; }
    // Changes whenever the rows start over for a new command.
    int Command() const { return command_; }
    // Every panel as it was before row BaseRow(), where replays start: the
    // command's first row, or on a large picture the last drag move's.
    const PanelShots& Base() const { return base_; }
    int BaseRow() const { return baseRow_; }
    // From this many pixels on, a drag move keeps only its own rows'
    // pictures, not the lift's: the window then holds under two pictures
    // beyond the panels' own.
    void SetKeepLiftBelow(std::int64_t pixels) { keepLiftBelow_ = pixels; }

signals:
    // The rows changed; told once the operations in hand are done.
    void RowsChanged();
    // A press in panel `panel` at point p of its widget (screen pixels of a
    // zoomed panel), for choosing the pixel to follow.
    void PanelPressed(int panel, QPointF p);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Before(const tk::Transfer& t) override;
    void After(const tk::Transfer& t, bool done) override;
    // Whether the operation is worth a row: a panel given its own image or
    // nothing changes nothing.
    bool Shown(const tk::Transfer& t) const;
    int SourceOf(const tk::Transfer& t) const;
    // A copy of Picture1Copy onto the whole of Picture1: a drag move begins.
    bool StartsMove(const StepRow& row) const;
    void RestartAtMove();
    void QueueChanged();

    const StepPanels& panels_;
    QWidget& window_;
    std::vector<StepRow> rows_;
    PanelShots base_;
    StepRow open_;
    int depth_ = 0;
    int command_ = 0;
    int baseRow_ = 0;
    std::int64_t keepLiftBelow_ = std::int64_t(1) << 22; // 4 MP
    int lastMove_ = -1;                                  // the row where the last drag move began
    bool openShown_ = false;
    bool recording_ = false;
    bool paused_ = false;
    bool pending_ = true;
    bool queued_ = false;
};
