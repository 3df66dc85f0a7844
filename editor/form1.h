// SPDX-License-Identifier: MIT
#pragma once
// The editor window: every panel of the mask technique side by side, the
// menu, and the selection the mouse works on.

#include "editor/history.h"
#include "editor/selectionstate.h"
#include "maskbuild/keycounts.h"
#include "toolkit/commondialog.h"
#include "toolkit/picturebox.h"

#include <QMainWindow>
#include <QPoint>
#include <QSize>

#include <array>
#include <optional>
#include <vector>

class LoupeWindow;
class PanelLayout;
class QAction;
class QFrame;
class QLabel;
class QMenu;

// What "Speichern unter…" and the three exports write (editor/saveexport.h).
enum class ResultKind : int;

// Where the load event puts a window: centred across the screen, a third of
// the free height above it. All in twips; divisions truncate toward zero.
QPoint CentredTwips(QSize screenTwips, QSize windowTwips);

inline constexpr int kTwipsPerPixel = 15;

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    Form1();
    ~Form1() override;

    // What PicUpdate does; any other value acts as kShowPicture.
    enum PicUpdateMode : std::int16_t {
        kShowPicture = 0,   // the whole working picture in the view
        kShowSelection = 1, // the floating selection in the view
        kDropSelection = 2, // stamp the selection into the picture; the view stays empty
    };
    void PicUpdate(std::int16_t mode);
    // Repaints the thumbnail from Picture1's background picture.
    void PaintIcon();

    // Opens a picture as "Öffnen" does once its dialog has answered.
    void OpenFile(const QString& path);

    // The picture counts as changed after a lift, a drop, a paste, an undo
    // or a redo, until it is saved or another picture is opened; while it
    // is, "Öffnen", "Beenden" and closing the window ask first.
    void MarkChanged() { changed_ = true; }
    bool IsChanged() const { return changed_; }

    // "Einfügen" once the clipboard has been read: drops a floating piece,
    // then floats `picture` as a new piece at the paste point, framed, with
    // the mark tool on. White and alpha below 128 are transparent. False,
    // with a message and nothing changed, when the picture is empty or past
    // the pixel budget.
    bool PastePicture(const QImage& picture);

    // To be called before a change that makes a new piece float (a lift, a
    // paste): the window as it is now is where "Rückgängig" returns. The
    // change ends when the piece is laid down (PicUpdate 2), discarded or
    // taken back.
    void BeginChange();
    // The mark tool chosen for a new piece to float, as "Markieren" chooses
    // it (a piece floating now is laid down), and the new piece's change
    // begun.
    void ChooseToolForNewPiece();
    // "Rückgängig" and "Wiederholen".
    void Undo();
    void Redo();
    const History& UndoHistory() const { return history_; }

    const SelectionState& State() const { return s_; }
    QAction* MenuItem(int index) const { return mnuEdit_.at(std::size_t(index)); }

    tk::PictureBox* Picture1 = nullptr;
    tk::PictureBox* Picture2 = nullptr;
    tk::PictureBox* Picture1Copy = nullptr;
    tk::PictureBox* PicImage = nullptr;
    tk::PictureBox* PicMask = nullptr;
    tk::PictureBox* PicScaleImage = nullptr;
    tk::PictureBox* PicScaleMask = nullptr;
    tk::PictureBox* PicDatei = nullptr;
    tk::PictureBox* PicDummy = nullptr;
    QFrame* Picture3 = nullptr;
    tk::PictureBox* PicIcon = nullptr;

    // The panels' parent, inside the scrolling area.
    QWidget* Client() const { return client_; }
    PanelLayout* Layout() const { return layout_; }
    // The loupe window, made on first use.
    LoupeWindow* Loupe();
    // What the last open counted in the picture.
    bool HasOpened() const { return opened_; }
    const ModBitmap::KeyCounts& OpenedCounts() const { return counts_; }

signals:
    // A picture was opened and its mask built.
    void PictureOpened();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createPanels();
    void createLabels();
    void createActions();
    void createHelpMenu();
    void createResultActions(QMenu* datei);
    void createPasteAction(QMenu* bearbeiten);

    // Save and export (editor/saveexport.cpp). Each is true once the file
    // is written; a cancel or a failed write changes nothing in the window.
    bool SaveAs();
    bool SaveResult(ResultKind kind);
    // Asks "Save changes to <name>?" while the picture is changed; true when
    // the caller may go on and set the picture aside.
    bool MayDiscardPicture();
    QString PictureName() const;

    void Paste();
    // The view with alpha for "Kopieren": transparent where it shows the
    // picture's white, or the selection's transparent pixels.
    QImage ViewWithAlpha(const QImage& view) const;
    void createViewMenu();

    void createUndoActions(QMenu* bearbeiten);
    void createKeys();

    void Form_Load();
    void Form_Unload();
    void BeginDraw();
    void EndDraw();
    void mnuEdit_Click(int index);

    void OpenPicture();
    void LoadAndShow(const QString& path, const QString& title);

    void EraseFrame();
    void StampSelection();
    void CopyView();

    void SetTool(std::int16_t tool);
    void ExtractSelection();
    void SelectAll();

    // The one-button gate in front of the mouse handlers: what the panel
    // reports, narrowed to one button per gesture.
    void OneButtonGate_MouseDown(int Button, int Shift, float X, float Y);
    void OneButtonGate_MouseMove(int Button, int Shift, float X, float Y);
    void OneButtonGate_MouseUp(int Button, int Shift, float X, float Y);

    // The keyboard reaches the menu while a button is held on Picture1. A
    // command that changes Picture1 ("Öffnen", "Markieren", "Alles
    // Markieren") ends that gesture first, as its release would; the
    // release itself is then ignored when it comes. "Kopieren" changes no
    // panel and lets the gesture go on.
    void EndHeldGesture();

    void Picture1_MouseDown(int Button, int Shift, float X, float Y);
    void Picture1_MouseMove(int Button, int Shift, float X, float Y);
    void Picture1_MouseUp(int Button, int Shift, float X, float Y);
    void LiftSelection();
    // A press outside the selection: lays it down and switches the tool off.
    void DropAndSwitchOff();
    void UpdatePointer();
    // The selection frame, box outline from (X1, Y1) to (X2, Y2), in the
    // current drawing mode; InvertFrame draws it dotted and inverted.
    void DrawFrame();
    void InvertFrame();

    // Draws the w x h block of a cut-out at (x, y) of dest, transparently:
    // AND with its mask, then XOR with its image.
    static void DrawTransparent(tk::PictureBox* dest, int x, int y, int w, int h, tk::PictureBox* mask,
                                tk::PictureBox* image);

    // Undo and redo: the window's states, and the steps between them.
    WindowState CaptureState() const;
    void RestoreState(const WindowState& state);
    void RestorePanel(tk::PictureBox* panel, const PanelState& state);
    // The panels take the state's tiles where theirs hold the same pixels.
    void TakeTilesOf(const WindowState& state);
    std::vector<tk::PictureBox*> EditedPanels() const;
    // A new picture, a new history; a piece carried over is its first step.
    void StartHistory();
    // Ends the step under way once its piece has been laid down.
    void SettleHistory();
    // Ends the step under way now: its piece is gone or never came.
    void CloseChange();
    void UpdateEditActions();

    // The keyboard on the selection.
    bool KeysReachPicture() const;
    // A marking's button is held: the keys wait for its release, Esc ends it.
    bool MarkingHeld() const;
    void NudgeSelection(int dx, int dy);
    void DropByKey();
    void EscapeKey();
    void DeleteSelection();
    // Ends a marking under way with nothing marked.
    void CancelMarking();
    // Ends the selection without laying it down: no frame, no piece, the
    // whole picture in the view.
    void DiscardSelection();

    SelectionState s_;
    int gestureButton_ = 0; // the button whose press began the gesture, or 0
    // The selection fields as they were when the press being handled came.
    std::optional<SelectionState> beforePress_;
    bool laidDown_ = false; // a piece was laid down by the command under way
    // The picture the thumbnail last showed, and the thumbnail's own image
    // right after: painting the same again would change no pixel.
    std::int64_t iconSource_ = 0;
    std::int64_t iconImage_ = 0;
    History history_{{3, 4}}; // PicImage and PicMask, in EditedPanels()
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    tk::CommonDialog CD1;
    tk::CommonDialog saveDialog_;
    QString picturePath_; // the opened or last saved file; empty before any
    bool changed_ = false;
    // Where a paste puts the piece: the last mouse position over Picture1.
    QPoint pasteAt_;
    std::array<QAction*, 4> mnuEdit_{};
    QWidget* client_ = nullptr;
    PanelLayout* layout_ = nullptr;
    LoupeWindow* loupe_ = nullptr;
    QAction* lupeAction_ = nullptr;
    QAction* nearWhiteAction_ = nullptr;
    QAction* sideBySideAction_ = nullptr;
    ModBitmap::KeyCounts counts_;
    bool opened_ = false;
};
