// SPDX-License-Identifier: MIT
#include "editor/history/undoredo.h"

#include "editor/history/historybudget.h"
#include "editor/panels/panelset.h"
#include "editor/selection/gestures.h"
#include "editor/selection/selection.h"
#include "editor/selection/selectionkeys.h"
#include "toolkit/errors.h"
#include "toolkit/lettinggo.h"
#include "toolkit/msgbox.h"
#include "toolkit/panel.h"
#include "toolkit/picture.h"
#include "toolkit/picturetiles.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <utility>

using namespace tk;

namespace {

// Drops the history's mark however the step ends.
class HistoryMarkDrop {
public:
    explicit HistoryMarkDrop(History& history) : history_(history) {}
    HistoryMarkDrop(const HistoryMarkDrop&) = delete;
    HistoryMarkDrop& operator=(const HistoryMarkDrop&) = delete;
    ~HistoryMarkDrop() { history_.DropMark(); }

private:
    History& history_;
};

} // namespace

UndoRedo::UndoRedo(const PanelSet& panels, Selection& selection, Gestures& gestures)
    : p_(panels), sel_(selection), gestures_(gestures)
{
}

void UndoRedo::createUndoActions(QMenu* bearbeiten)
{
    undoAction_ = bearbeiten->addAction(QCoreApplication::translate("UndoRedo", "&Rückgängig"));
    undoAction_->setObjectName(QStringLiteral("mnuUndo"));
    undoAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QObject::connect(undoAction_, &QAction::triggered, undoAction_, [this] { Undo(); });
    redoAction_ = bearbeiten->addAction(QCoreApplication::translate("UndoRedo", "&Wiederholen"));
    redoAction_->setObjectName(QStringLiteral("mnuRedo"));
    redoAction_->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    QObject::connect(redoAction_, &QAction::triggered, redoAction_, [this] { Redo(); });
    UpdateEditActions();
}

std::vector<Panel*> UndoRedo::EditedPanels() const
{
    // p_.PicImage and p_.PicMask are the picture itself: History is told their
    // places (3 and 4).
    return {p_.Picture1,      p_.Picture2,     p_.Picture1Copy, p_.PicImage, p_.PicMask,
            p_.PicScaleImage, p_.PicScaleMask, p_.PicDatei,     p_.PicDummy, p_.PicIcon};
}

WindowState UndoRedo::CaptureState() const
{
    WindowState st;
    for (const Panel* p : EditedPanels())
        st.panels.push_back(
            PanelState{TilesOnly(p->Picture()), TilesOnly(p->Image()), p->Width(), p->Height(), p->BackColor()});
    st.selection = sel_.State();
    st.pointer = p_.Picture1->MousePointer();
    if (rules_)
        st.key = rules_->Rule();
    return st;
}

void UndoRedo::RestorePanel(Panel* p, const PanelState& st)
{
    if (p->BackColor() != st.back)
        p->SetBackColor(st.back);
    p->PutBack(st.picture, st.image, st.width, st.height);
}

void UndoRedo::TakeTilesOf(const WindowState& st)
{
    // The same pixels, in the buffers the history keeps them in.
    const std::vector<Panel*> panels = EditedPanels();
    for (std::size_t i = 0; i < panels.size() && i < st.panels.size(); ++i)
        panels[i]->PutBack(st.panels[i].picture, st.panels[i].image, st.panels[i].width, st.panels[i].height);
}

void UndoRedo::RestoreState(const WindowState& st)
{
    const std::vector<Panel*> panels = EditedPanels();
    for (std::size_t i = 0; i < panels.size() && i < st.panels.size(); ++i)
        RestorePanel(panels[i], st.panels[i]);
    // The mouse's own fields stay with the mouse: the pointer tells what a
    // press where the mouse is now would do.
    sel_.Restore(st.selection);
    if (rules_)
        rules_->PutBackRule(st.key);
    if (sel_.State().Tool != kMarkTool)
        p_.Picture1->SetMousePointer(st.pointer);
    for (Panel* p : panels)
        p->Refresh();
}

void UndoRedo::StartHistory()
{
    WindowState now = CaptureState();
    history_.Clear(HistoryBudget());
    laidAt_.reset();
    if (sel_.State().Lifted != 0) {
        // A piece carried over from the last picture is this picture's first
        // change, as a paste is: taking it back leaves the picture as opened.
        sel_.DiscardSelection();
        WindowState before = CaptureState();
        RestoreState(now);
        history_.Begin(std::move(before), PieceOrigin::Carried, FloatingPlace());
    }
    UpdateEditActions();
}

void UndoRedo::PutRecovered(const WindowState& state)
{
    gestures_.EndHeldGesture();
    RestoreState(state);
    StartHistory();
    // No save writes the step that no step of this history reaches.
    saved_ = Revision{~std::uint64_t(0), PiecePlace{}};
}

void UndoRedo::BeginChange(PieceOrigin origin)
{
    SettleHistory();
    if (history_.Open())
        return; // the piece already floats: this is more of the same change
    WindowState before = CaptureState();
    // A lift comes in the middle of a press: where Rückgängig returns is the
    // window before the press.
    if (gestures_.BeforePress())
        before.selection = *gestures_.BeforePress();
    history_.Begin(std::move(before), origin, FloatingPlace());
    UpdateEditActions();
}

void UndoRedo::ChooseToolForNewPiece()
{
    if (sel_.State().Lifted == 0) {
        // Nothing floats: the window as the user sees it, marking and all.
        BeginChange(PieceOrigin::Pasted);
        gestures_.SetTool(kMarkTool);
        return;
    }
    // The floating piece is laid down and ends its own step first.
    gestures_.SetTool(kMarkTool);
    BeginChange(PieceOrigin::Pasted);
}

void UndoRedo::SettleHistory()
{
    const std::optional<PiecePlace> laid = std::exchange(laidAt_, std::nullopt);
    if (laid && history_.Open())
        CloseStep(CaptureState(), false, *laid);
    UpdateEditActions();
}

void UndoRedo::CloseChange()
{
    laidAt_.reset();
    if (history_.Open())
        CloseStep(CaptureState(), false, PiecePlace{true});
    UpdateEditActions();
}

void UndoRedo::Undo()
{
    AllOrNothing([this] { UndoStep(); });
}

void UndoRedo::Redo()
{
    AllOrNothing([this] { RedoStep(); });
}

bool UndoRedo::AllOrNothing(const std::function<void()>& step)
{
    // A step inside another is part of it: the outer one puts both back.
    if (history_.Marked()) {
        step();
        return true;
    }
    QString why;
    try {
        // States share their tiles with the panels, and the history's mark
        // keeps only the steps it sees change: keeping the window as it is
        // costs a few small blocks, not its pixels, however long the
        // history.
        WindowState before = CaptureState();
        const std::optional<PiecePlace> laid = laidAt_;
        history_.SetMark();
        const HistoryMarkDrop dropMark{history_};
        try {
            step();
            // Often the last holder of the panels as they were: a whole
            // picture's tiles, which take long to let go of.
            tk::LetGoInBackground(std::move(before));
            return true;
        } catch (const std::bad_alloc&) {
            why = QCoreApplication::translate("UndoRedo", "there is not enough memory for it");
        } catch (const ToolkitError& e) {
            why = QString::fromStdString(e.what());
        }
        PutBackRefused(before, laid);
    } catch (const std::bad_alloc&) {
        // Not even the window as it is could be kept: nothing was done.
        why = QCoreApplication::translate("UndoRedo", "there is not enough memory for it");
    }
    MsgBox(p_.Picture1->Widget()->window(), MsgIcon::Warning, QStringLiteral("Velumbra"),
           QCoreApplication::translate("UndoRedo", "This step could not be done: %1. The picture is as it was.")
               .arg(why));
    return false;
}

void UndoRedo::PutBackRefused(const WindowState& before, std::optional<PiecePlace> laid)
{
    history_.BackToMark();
    laidAt_ = laid;
    // The panels take back tiles they held a moment ago; a piece panel
    // that grew goes back to its old size, which needs no new pixels.
    RestoreState(before);
    UpdateEditActions();
}

void UndoRedo::UndoStep()
{
    if (!KeysReachPicture())
        return;
    gestures_.EndHeldGesture();
    SettleHistory();
    // A piece still floating is taken back with the rest of its step.
    if (history_.Open())
        history_.Close(CaptureState(), sel_.State().Lifted != 0, FloatingPlace());
    if (const WindowState* st = history_.Undo()) {
        RestoreState(*st);
    }
    UpdateEditActions();
}

void UndoRedo::RedoStep()
{
    if (!KeysReachPicture())
        return;
    gestures_.EndHeldGesture();
    SettleHistory();
    if (const WindowState* st = history_.Redo()) {
        RestoreState(*st);
    }
    UpdateEditActions();
}

void UndoRedo::CloseStep(WindowState after, bool floating, PiecePlace place)
{
    const std::size_t dropped = history_.Dropped();
    if (const WindowState* kept = history_.Close(std::move(after), floating, place))
        TakeTilesOf(*kept);
    const std::size_t now = history_.Dropped();
    // The English reads right for any count; each translation gives every
    // count its own form.
    if (now > dropped && notice_)
        notice_(QCoreApplication::translate("UndoRedo",
                                            "Undo keeps at most %1 MiB: %n of the oldest steps can no "
                                            "longer be undone.",
                                            nullptr, int(now - dropped))
                    .arg(history_.Budget() >> 20));
}

void UndoRedo::UpdateEditActions()
{
    if (undoAction_)
        undoAction_->setEnabled(history_.CanUndo());
    if (redoAction_)
        redoAction_->setEnabled(history_.CanRedo());
}

PiecePlace UndoRedo::FloatingPlace() const
{
    return PiecePlace{false, sel_.State().X1, sel_.State().Y1};
}

Revision UndoRedo::Current() const
{
    return history_.Now(FloatingPlace());
}
