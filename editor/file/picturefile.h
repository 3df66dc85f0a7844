// SPDX-License-Identifier: MIT
#pragma once
// The picture's file: "Öffnen" with its progress, the known file name and
// the caption that shows it, "Speichern", "Speichern unter…", "Zuletzt
// geöffnet", the exports, "Beenden", files dropped on the window, and
// asking before a changed picture is set aside.

#include "editor/file/filedrop.h"
#include "editor/file/recentfiles.h"
#include "editor/file/saveexport.h"
#include "editor/file/windowcaption.h"
#include "editor/mask/keyedpanels.h"
#include "loader/loadpicture.h"
#include "toolkit/color.h"
#include "toolkit/commondialog.h"

#include <QString>

#include <functional>
#include <memory>

class FileHost;
class Gestures;
class KeySettings;
class QMenu;
class QWidget;
class Selection;
class UndoRedo;
struct PanelSet;
namespace tk {
class PictureAhead;
}
namespace ModBitmap {
class MaskRows;
struct KeyCounts;
struct KeyRule;
} // namespace ModBitmap

// How far a change of the key rule has come: while a slider moves, the
// panels follow each value and the change stays one undo step until done.
enum class RekeyPhase { Live, Done };

class PictureFile {
public:
    // Pictures are read with the rule `keys` holds.
    PictureFile(QWidget& window, const PanelSet& panels, Selection& selection, Gestures& gestures, UndoRedo& undo,
                FileHost& host, KeySettings& keys);
    ~PictureFile();

    // The save, export and quit items of "&Datei", after its first four.
    void createResultActions(QMenu* datei);

    // "Öffnen": asks before a changed picture is set aside, then the dialog.
    void OpenPicture();
    // Opens a picture as "Öffnen" does once its dialog has answered.
    void OpenFile(const QString& path);
    // Opens the picture `ahead` has been reading as OpenFile(ahead.Path())
    // would: the picture named on the command line.
    void OpenAhead(tk::PictureAhead& ahead);
    // Opens a picture as "Öffnen" does, asking first as it does: for a
    // recent file and a dropped one.
    void OpenAsking(const QString& path);

    // Each is true once the file is written; a cancel or a failed write
    // changes nothing in the window.
    // "Speichern": to the known file when Velumbra writes its format, else
    // as "Speichern unter…" with a PNG name proposed.
    bool Save();
    bool SaveAs();
    bool SaveResult(ResultKind kind);
    // Asks "Save changes to <name>?" while the picture is changed; true when
    // the caller may go on and set the picture aside.
    bool MayDiscardPicture();
    // The same for closing the window: asked once, however often Qt asks
    // the window to close.
    bool MayClose();
    QString PictureName() const;
    // The open picture's file; empty before the first open.
    const QString& PicturePath() const { return picturePath_; }
    // The window holds a picture put back from a recovery copy: `path` is
    // the file it came from (empty for none), `title` its name.
    void TakeRecovered(const QString& path, const QString& title);

    // Reads the open picture again with `rule`, which becomes the rule in
    // force: mask, cut-out and composite from PicDatei. A piece marked or
    // floating is laid down first; what was edited since the open is set
    // aside as one undo step, which brings it back with the rule before.
    // Before any open only the rule changes.
    void Rekey(const ModBitmap::KeyRule& rule, RekeyPhase phase);

    // What the last open counted in the picture.
    bool HasOpened() const { return counts_ != nullptr; }
    const ModBitmap::KeyCounts& OpenedCounts() const { return *counts_; }

private:
    // Reads the picture with `load` (LoadPicture's observers in, the picture
    // out) and shows it.
    using Loading = std::function<tk::StdPicture(const tk::PictureSizeObserver&, const tk::PictureRowObserver&)>;
    void LoadAndShow(const QString& path, const QString& title, const Loading& load);
    void LoadAndShow(const QString& path, const QString& title);
    // Writes the picture to `path`, which it then belongs to.
    bool WritePicture(const QString& path);
    // Writes what `kind` writes to `path`; a failure is told to the user.
    bool WriteResult(ResultKind kind, const QString& path);
    // The name the user chose for `kind`, as it will be written, once any
    // question about it is answered; empty when the user took it back.
    QString ConfirmedName(const QString& chosen, ResultKind kind);
    // The panels from PicDatei under the rule in force, and the composite.
    // `rows`: made while the picture was read, or null. False, once told,
    // when memory ran short for the rule: the key colour alone made them.
    enum class Carry { Piece, Nothing };
    bool ShowKeyed(ModBitmap::MaskRows* rows, Carry carry);

    QWidget& window_;
    const PanelSet& p_;
    Selection& sel_;
    Gestures& gestures_;
    UndoRedo& undo_;
    FileHost& host_;
    KeySettings& keys_;
    bool rekeying_ = false; // a live change of the rule holds its undo step open
    KeyedBuffers live_;     // the rasters of that change, written in place
    tk::CommonDialog CD1;
    tk::CommonDialog saveDialog_;
    QString picturePath_;                          // the opened or last saved file; empty before any
    std::unique_ptr<ModBitmap::KeyCounts> counts_; // none before the first open
    tk::Color countedKey_ = tk::kWhite;            // the key counts_ was counted for
    WindowCaption caption_;
    RecentFiles recent_;
    FileDrop* drop_;            // owned by the window
    bool asking_ = false;       // the question about changes is showing
    bool closeAllowed_ = false; // the user let the window close
};
