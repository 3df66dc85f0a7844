// SPDX-License-Identifier: MIT
#include "editor/stepbystep/recorder.h"

#include "editor/stepbystep/windowinput.h"

#include "toolkit/gdi.h"
#include "toolkit/panel.h"
#include "toolkit/picture.h"
#include "toolkit/picturetiles.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>

using namespace tk;

// Turns the toolkit's transfer reports into rows. The event filter only marks that a new command
// is due; the next transfer worth a row then clears the old rows and takes the base pictures.
// Before notes the destination as it was, After adds every panel's state and appends the row, and
// a zero timer tells listeners. Both halves of a transfer must see the same paused_, since depth_
// pairs them up.
Recorder::Recorder(const StepPanels& panels, QWidget& window) : panels_(panels), window_(window)
{
}

Recorder::~Recorder()
{
    // Its window is going: nobody is told.
    blockSignals(true);
    // The installed sink would otherwise outlive this object.
    SetRecording(false);
}

void Recorder::SetRecording(bool on)
{
    if (on == recording_)
        return;
    recording_ = on;
    if (on) {
        SetTransferSink(this);
        qApp->installEventFilter(this);
        // The next row then resets rows_, base_ and lastMove_ in Before.
        pending_ = true;
        return;
    }
    // A sink that somebody else has installed since stays in place.
    if (CurrentTransferSink() == this)
        SetTransferSink(nullptr);
    qApp->removeEventFilter(this);
    rows_.clear();
    base_.clear();
    depth_ = 0;
    // A new number makes a list that holds the old rows start over instead of appending to them.
    ++command_;
    emit RowsChanged();
}

bool Recorder::eventFilter(QObject* watched, QEvent* event)
{
    const WindowInput input = InputTo(window_, watched, event->type());
    const bool press = input == WindowInput::Press || input == WindowInput::DoubleClick;
    // A key taken by a shortcut arrives as ShortcutOverride with no key press after it, so both
    // count.
    if (!press && input != WindowInput::Key && input != WindowInput::ShortcutOverride)
        return false;
    if (paused_)
        return false;
    NewCommand();
    if (press) {
        const int panel = panels_.IndexOf(static_cast<QWidget*>(watched));
        if (panel >= 0)
            emit PanelPressed(panel, static_cast<QMouseEvent*>(event)->position());
    }
    return false;
}

bool Recorder::Shown(const Transfer& t) const
{
    if (t.kind != TransferKind::Picture)
        return true;
    const int dest = panels_.IndexOf(t.dest);
    if (!t.picture || t.picture->IsEmpty() || dest < 0)
        return false;
    return t.picture->Handle() != panels_.At(dest)->Image().Handle();
}

int Recorder::SourceOf(const Transfer& t) const
{
    if (t.source || !t.picture)
        return panels_.IndexOf(t.source);
    // A picture handed from panel to panel: the panel it came from.
    for (int i = 0; i < panels_.Count(); ++i) {
        const Panel* p = panels_.At(i);
        if (p->Picture().Handle() == t.picture->Handle() || p->Image().Handle() == t.picture->Handle())
            return i;
    }
    return -1;
}

void Recorder::Before(const Transfer& t)
{
    // Only the outermost of nested transfers becomes a row: its Before takes depth_ from 0 to 1,
    // an inner one from 1 to 2, and only the After that reaches 0 goes on.
    if (paused_ || depth_++ > 0)
        return;
    // Kept for After, when the panel may already hold the new picture and the comparison would
    // come out differently.
    openShown_ = Shown(t);
    if (!openShown_)
        return;
    if (pending_) {
        rows_.clear();
        ++command_;
        lastMove_ = -1;
        baseRow_ = 0;
        base_ = panels_.Take();
        pending_ = false;
    }
    open_ = StepRow();
    open_.kind = t.kind;
    open_.dest = panels_.IndexOf(t.dest);
    open_.source = SourceOf(t);
    open_.rect = t.rect;
    open_.from = t.from;
    open_.rop = t.rop;
    open_.color = t.color;
    if (open_.dest >= 0) {
        const Panel* d = panels_.At(open_.dest);
        open_.destBefore = PanelShot{d->Picture(), TilesOnly(d->Image()), d->Width(), d->Height()};
    }
    // Multiplied in 64 bits, as 50000 x 50000 overflows an int. With the default limit of 4194304,
    // a 2048 x 2048 panel already restarts.
    if (StartsMove(open_) && std::int64_t(open_.rect.width()) * open_.rect.height() >= keepLiftBelow_)
        RestartAtMove();
}

void Recorder::RestartAtMove()
{
    // A large picture: the rows before this move keep only what they did,
    // and the replays start here. Picture1 as it was is not kept, as the
    // move's copy overwrites it whole.
    for (StepRow& row : rows_) {
        row.after.clear();
        row.destBefore = PanelShot();
    }
    base_ = panels_.Take();
    base_[std::size_t(open_.dest)].picture = StdPicture();
    base_[std::size_t(open_.dest)].image = StdPicture();
    open_.destBefore = base_[std::size_t(open_.dest)];
    // The open row is not in rows_ yet, so the size is the index it will get.
    baseRow_ = int(rows_.size());
}

void Recorder::After(const Transfer& /*t*/, bool done)
{
    if (paused_ || depth_ == 0 || --depth_ > 0 || !openShown_)
        return;
    if (!done) {
        open_ = StepRow();
        return;
    }
    open_.after = panels_.Take();
    if (StartsMove(open_)) {
        // A drag move rewrites Picture1 whole: keeping the pictures of every
        // move would keep a picture a move. The rows of the last move keep
        // theirs; those of the moves before keep only what they did.
        for (std::size_t i = std::size_t(std::max(lastMove_, 0)); lastMove_ >= 0 && i < rows_.size(); ++i) {
            // With moves begun at rows 3 and 6, a third at row 9 clears rows 6 to 8. Before the
            // first move lastMove_ is -1 and nothing is cleared.
            rows_[i].after.clear();
            rows_[i].destBefore = PanelShot();
        }
        lastMove_ = int(rows_.size());
    }
    rows_.push_back(std::move(open_));
    open_ = StepRow();
    QueueChanged();
}

bool Recorder::StartsMove(const StepRow& row) const
{
    // Indexes in the order of the StepPanels constructor; they must change with it.
    constexpr int kPicture1 = 0, kPicture1Copy = 2;
    return row.kind == TransferKind::Block && row.rop == SRCCOPY && row.dest == kPicture1 &&
           row.source == kPicture1Copy &&
           row.rect == QRect(0, 0, panels_.At(kPicture1)->Width(), panels_.At(kPicture1)->Height());
}

void Recorder::QueueChanged()
{
    if (queued_)
        return;
    queued_ = true;
    // Runs once control is back in the event loop, so a burst of rows gives one signal. With this
    // as context, the call is dropped if the recorder is gone.
    QTimer::singleShot(0, this, [this] {
        queued_ = false;
        emit RowsChanged();
    });
}
