// SPDX-License-Identifier: MIT
#pragma once
// "Rückgängig" and "Wiederholen": the window's states taken and put back,
// where the steps of the history begin and end, and whether the picture
// differs from what was last saved.

#include "editor/history/history.h"
#include "editor/history/keyrulestore.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class Gestures;
class QAction;
class QMenu;
class QString;
class Selection;
struct PanelSet;
namespace tk {
class Panel;
}

class UndoRedo {
public:
    UndoRedo(const PanelSet& panels, Selection& selection, Gestures& gestures);

    // The rule's store; without one, states keep the default rule.
    void SetKeyRuleStore(KeyRuleStore* store) { rules_ = store; }

    void createUndoActions(QMenu* bearbeiten);
    // Told, in a sentence, when the oldest steps are dropped for memory.
    void SetNotice(std::function<void(const QString&)> notice) { notice_ = std::move(notice); }

    const History& UndoHistory() const { return history_; }
    bool Open() const { return history_.Open(); }

    // A new picture, a new history; a piece carried over is its first step.
    void StartHistory();
    // To be called before a change that makes a new piece float (a lift, a
    // paste): the window as it is now is where "Rückgängig" returns. The
    // change ends when the piece is laid down (PicUpdate 2), discarded or
    // taken back.
    void BeginChange(PieceOrigin origin);
    // The mark tool chosen for a new piece to float, as "Markieren" chooses
    // it (a piece floating now is laid down), and the new piece's change
    // begun.
    void ChooseToolForNewPiece();
    // The floating piece is being laid down where it lies, by the command
    // under way.
    void PieceLaidDown() { laidAt_ = FloatingPlace(); }
    // Ends the step under way once its piece has been laid down.
    void SettleHistory();
    // Ends the step under way now: its piece is gone or never came.
    void CloseChange();
    void Undo();
    void Redo();

    // Runs one step of the window (a command, a press, a move, a release)
    // whole or not at all: when it runs out of memory, the window and the
    // history are put back as they were before it, the user is told, and
    // false is returned.
    bool AllOrNothing(const std::function<void()>& step);

    // The window as it is now, its panels sharing their tiles.
    WindowState Snapshot() const { return CaptureState(); }
    // The window put back as `state` holds it, with a new history, and
    // counted as changed: what it shows is in no file.
    void PutRecovered(const WindowState& state);

    // What a save would write now, as the history tells it.
    Revision Current() const;
    // What a save would write now is what the file holds.
    void MarkSaved() { saved_ = Current(); }
    // What a save would write differs from what was last saved (or opened).
    bool IsChanged() const { return Current() != saved_; }

private:
    WindowState CaptureState() const;
    void RestoreState(const WindowState& state);
    void RestorePanel(tk::Panel* panel, const PanelState& state);
    // The panels take the state's tiles where theirs hold the same pixels.
    void TakeTilesOf(const WindowState& state);
    std::vector<tk::Panel*> EditedPanels() const;
    // Where the floating piece lies now, for the step it belongs to.
    PiecePlace FloatingPlace() const;
    void UpdateEditActions();
    // Closes the open step with `after`; tells when older steps went.
    void CloseStep(WindowState after, bool floating, PiecePlace place);
    void UndoStep();
    void RedoStep();
    // The step refused: the window as `before` holds it, the history as
    // marked.
    void PutBackRefused(const WindowState& before, std::optional<PiecePlace> laid);

    const PanelSet& p_;
    Selection& sel_;
    Gestures& gestures_;
    History history_{{3, 4}}; // PicImage and PicMask, in EditedPanels()
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    // Where the command under way laid a piece down, if it did.
    std::optional<PiecePlace> laidAt_;
    Revision saved_;
    KeyRuleStore* rules_ = nullptr;
    std::function<void(const QString&)> notice_;
};
