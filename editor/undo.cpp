// SPDX-License-Identifier: MIT
// "Rückgängig" and "Wiederholen": the window's states taken and put back,
// and where the steps of the history begin and end.
#include "editor/form1.h"

#include "toolkit/picture.h"
#include "toolkit/picturetiles.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include <algorithm>
#include <cstdint>
#include <utility>

using namespace tk;

namespace {

// The history may keep a quarter of what the open picture takes, but never
// less than this: a sprite's quarter would hold a step or two, each tile
// being a large part of so small a picture.
constexpr std::uint64_t kLeastHistoryBytes = std::uint64_t(16) << 20;

} // namespace

void Form1::createUndoActions(QMenu* bearbeiten)
{
    undoAction_ = bearbeiten->addAction(QStringLiteral("Rückgängig"));
    undoAction_->setObjectName(QStringLiteral("mnuUndo"));
    undoAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(undoAction_, &QAction::triggered, this, &Form1::Undo);
    redoAction_ = bearbeiten->addAction(QStringLiteral("Wiederholen"));
    redoAction_->setObjectName(QStringLiteral("mnuRedo"));
    redoAction_->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    connect(redoAction_, &QAction::triggered, this, &Form1::Redo);
    UpdateEditActions();
}

std::vector<PictureBox*> Form1::EditedPanels() const
{
    // PicImage and PicMask are the picture itself: History is told their
    // places (3 and 4).
    return {Picture1,      Picture2,     Picture1Copy, PicImage, PicMask,
            PicScaleImage, PicScaleMask, PicDatei,     PicDummy, PicIcon};
}

WindowState Form1::CaptureState() const
{
    WindowState st;
    for (const PictureBox* p : EditedPanels())
        st.panels.push_back(
            PanelState{TilesOnly(p->Picture()), TilesOnly(p->Image()), p->Width(), p->Height(), p->BackColor()});
    st.selection = s_;
    st.pointer = Picture1->MousePointer();
    return st;
}

void Form1::RestorePanel(PictureBox* p, const PanelState& st)
{
    if (p->BackColor() != st.back)
        p->SetBackColor(st.back);
    p->PutBack(st.picture, st.image, st.width, st.height);
}

void Form1::TakeTilesOf(const WindowState& st)
{
    // The same pixels, in the buffers the history keeps them in.
    const std::vector<PictureBox*> panels = EditedPanels();
    for (std::size_t i = 0; i < panels.size() && i < st.panels.size(); ++i)
        panels[i]->PutBack(st.panels[i].picture, st.panels[i].image, st.panels[i].width, st.panels[i].height);
}

void Form1::RestoreState(const WindowState& st)
{
    const std::vector<PictureBox*> panels = EditedPanels();
    for (std::size_t i = 0; i < panels.size() && i < st.panels.size(); ++i)
        RestorePanel(panels[i], st.panels[i]);
    // The mouse's own fields stay with the mouse: the pointer tells what a
    // press where the mouse is now would do.
    const std::int16_t mouseX = s_.MouseX, mouseY = s_.MouseY;
    s_ = st.selection;
    s_.MouseX = mouseX;
    s_.MouseY = mouseY;
    s_.Dragging = 0;
    Picture1->SetDrawMode(tk::DrawMode::CopyPen);
    Picture1->SetDrawStyle(tk::DrawStyle::Solid);
    if (s_.Tool == kMarkTool)
        UpdatePointer();
    else
        Picture1->SetMousePointer(st.pointer);
    mnuEdit_[1]->setChecked(s_.Tool == kMarkTool);
    for (PictureBox* p : panels)
        p->Refresh();
}

void Form1::StartHistory()
{
    WindowState now = CaptureState();
    history_.Clear(std::max(now.BytesBeyond(WindowState()) / 4, kLeastHistoryBytes));
    laidDown_ = false;
    if (s_.Lifted != 0) {
        // A piece carried over from the last picture is this picture's first
        // change, as a paste is: taking it back leaves the picture as opened.
        DiscardSelection();
        WindowState before = CaptureState();
        RestoreState(now);
        history_.Begin(std::move(before));
    }
    UpdateEditActions();
}

void Form1::BeginChange()
{
    SettleHistory();
    if (history_.Open())
        return; // the piece already floats: this is more of the same change
    WindowState before = CaptureState();
    // A lift comes in the middle of a press: where Rückgängig returns is the
    // window before the press.
    if (beforePress_)
        before.selection = *beforePress_;
    history_.Begin(std::move(before));
    UpdateEditActions();
}

void Form1::ChooseToolForNewPiece()
{
    if (s_.Lifted == 0) {
        // Nothing floats: the window as the user sees it, marking and all.
        BeginChange();
        SetTool(kMarkTool);
        return;
    }
    // The floating piece is laid down and ends its own step first.
    SetTool(kMarkTool);
    BeginChange();
}

void Form1::SettleHistory()
{
    if (std::exchange(laidDown_, false) && history_.Open())
        if (const WindowState* kept = history_.Close(CaptureState(), false))
            TakeTilesOf(*kept);
    UpdateEditActions();
}

void Form1::CloseChange()
{
    laidDown_ = true;
    SettleHistory();
}

void Form1::Undo()
{
    if (!KeysReachPicture())
        return;
    EndHeldGesture();
    SettleHistory();
    // A piece still floating is taken back with the rest of its step.
    if (history_.Open())
        history_.Close(CaptureState(), s_.Lifted != 0);
    if (const WindowState* st = history_.Undo()) {
        RestoreState(*st);
        MarkChanged();
    }
    UpdateEditActions();
}

void Form1::Redo()
{
    if (!KeysReachPicture())
        return;
    EndHeldGesture();
    SettleHistory();
    if (const WindowState* st = history_.Redo()) {
        RestoreState(*st);
        MarkChanged();
    }
    UpdateEditActions();
}

void Form1::UpdateEditActions()
{
    if (undoAction_)
        undoAction_->setEnabled(history_.CanUndo());
    if (redoAction_)
        redoAction_->setEnabled(history_.CanRedo());
}
