// SPDX-License-Identifier: MIT
#pragma once
// The editor window: every panel of the mask technique side by side, the
// menu, and the selection the mouse works on.

#include "editor/clipboard/clipboardcommands.h"
#include "editor/file/filehost.h"
#include "editor/file/picturefile.h"
#include "editor/history/undoredo.h"
#include "editor/iconexport/iconexport.h"
#include "editor/mask/backgroundview.h"
#include "editor/mask/keysettings.h"
#include "editor/mask/maskmenu.h"
#include "editor/panels/designedpanels.h"
#include "editor/panels/panelset.h"
#include "editor/recovery/recoverywriter.h"
#include "editor/selection/gestures.h"
#include "editor/selection/keyboardmarking.h"
#include "editor/selection/selection.h"
#include "editor/selection/selectionhost.h"
#include "editor/selection/selectionkeys.h"
#include "editor/selection/selectionstate.h"
#include "editor/view/thumbnail.h"
#include "editor/view/viewmenu.h"

#include <QMainWindow>
#include <QPoint>
#include <QSize>

#include <array>
#include <optional>
#include <vector>

class PanelLayout;
class ZoomMenu;
class QAction;
class QFrame;
class QLabel;
class QMenu;

// What "Speichern unter…" and the three exports write (editor/file/saveexport.h).
enum class ResultKind;

// Where the load event puts a window: centred across the screen, a third of
// the free height above it. All in twips; divisions truncate toward zero.
QPoint CentredTwips(QSize screenTwips, QSize windowTwips);

class Form1 : public QMainWindow, public PanelSet, private SelectionHost, private FileHost {
    Q_OBJECT
public:
    Form1();
    ~Form1() override;

    void PicUpdate(std::int16_t mode) override;
    // Repaints the thumbnail from Picture1's background picture.
    void PaintIcon() override { thumbnail_.PaintIcon(); }

    // Opens a picture as "Öffnen" does once its dialog has answered.
    void OpenFile(const QString& path) { file_.OpenFile(path); }
    void OpenAhead(tk::PictureAhead& ahead) { file_.OpenAhead(ahead); }

    // What a save would write differs from what was last saved or opened;
    // while it does, "Öffnen", "Beenden" and closing the window ask first.
    bool IsChanged() const { return undo_.IsChanged(); }

    // "Einfügen" once the clipboard has been read (ClipboardCommands).
    bool PastePicture(const QImage& picture) { return clipboard_.PastePicture(picture); }

    // "Rückgängig" and "Wiederholen".
    void Undo() override { undo_.Undo(); }
    void Redo() { undo_.Redo(); }
    const History& UndoHistory() const { return undo_.UndoHistory(); }
    bool AllOrNothing(const std::function<void()>& step) override { return undo_.AllOrNothing(step); }
    // The recovery copy kept while the picture has unsaved changes.
    RecoveryWriter& Recovery() { return recovery_; }

    const SelectionState& State() const { return selection_.State(); }
    QAction* MenuItem(int index) const { return mnuEdit_.at(std::size_t(index)); }

    // The panels' parent, inside the scrolling area.
    QWidget* Client() const { return client_; }
    PanelLayout* Layout() const { return layout_; }
    // The loupe window, made on first use.
    LoupeWindow* Loupe() { return view_.Loupe(); }
    // "Maske" and its tool windows.
    MaskMenu& Mask() { return mask_; }
    BackgroundView& Background() { return background_; }
    // What the last open counted in the picture.
    bool HasOpened() const { return file_.HasOpened(); }
    const ModBitmap::KeyCounts& OpenedCounts() const { return file_.OpenedCounts(); }

signals:
    // A picture was opened and its mask built.
    void PictureOpened();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createPanels();
    void createActions();
    void createHelpMenu();

    void Form_Load();
    void Form_Unload();
    void BeginDraw() override;
    void EndDraw() override;
    void mnuEdit_Click(int index);
    // A short text in the status bar, which shows only while it has one.
    void ShowNotice(const QString& text);

    // What the selection asks of the window.
    void BeginChange() override { undo_.BeginChange(PieceOrigin::Cut); }
    void SettleChange() override { undo_.SettleHistory(); }
    void CloseChange() override { undo_.CloseChange(); }
    bool ChangeOpen() const override { return undo_.Open(); }
    void ToolShown(std::int16_t tool) override;
    // What the file asks of the window.
    void PictureShown(const QString& title) override;

    KeySettings keySettings_; // how pictures are read
    Selection selection_{*this, *this};
    Gestures gestures_{*this, selection_, *this};
    SelectionKeys keys_{selection_, gestures_, *this};
    KeyboardMarking keyMarking_{*this, selection_, gestures_};
    UndoRedo undo_{*this, selection_, gestures_};
    Thumbnail thumbnail_{*this};
    PictureFile file_{*this, *this, selection_, gestures_, undo_, *this, keySettings_};
    IconExport icon_{*this, *this, selection_.State(), [this] { return file_.PicturePath(); }};
    ClipboardCommands clipboard_{*this, *this, selection_, gestures_, undo_, keySettings_};
    ViewMenu view_{*this, *this, selection_.State(),
                   [this] { return file_.HasOpened() ? &file_.OpenedCounts() : nullptr; }};
    MaskMenu mask_{*this, *this, keySettings_, file_};
    BackgroundView background_{*this, *this, selection_.State()};
    RecoveryWriter recovery_{undo_, selection_.State(), gestures_, file_};
    std::array<QAction*, 4> mnuEdit_{};
    QWidget* client_ = nullptr;
    PanelLayout* layout_ = nullptr;
    ZoomMenu* zoom_ = nullptr;
};
