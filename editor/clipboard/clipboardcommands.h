// SPDX-License-Identifier: MIT
#pragma once
// "Kopieren" puts the view on the clipboard; "Einfügen" floats the
// clipboard's picture as a new piece.

#include "editor/clipboard/pastejob.h"

#include <QCoreApplication>
#include <QString>

#include <functional>

class Gestures;
class KeyRuleStore;
class QImage;
class QMenu;
class QWidget;
class Selection;
class UndoRedo;
struct PanelSet;
namespace tk {
struct KeyedPicture;
}

class ClipboardCommands {
    Q_DECLARE_TR_FUNCTIONS(ClipboardCommands)
public:
    // The copy with alpha follows the key rule `rules` holds.
    ClipboardCommands(QWidget& window, const PanelSet& panels, Selection& selection, Gestures& gestures,
                      UndoRedo& undo, const KeyRuleStore& rules);

    void createPasteAction(QMenu* bearbeiten);
    // Shows a short text in the window (an empty one takes it away), and
    // paints it at once: told while another program waits for the copy.
    void SetNotice(std::function<void(const QString&)> notice) { notice_ = std::move(notice); }

    // "Kopieren": the view's image, and its transparency as alpha. An empty
    // view copies nothing and says so.
    void CopyView();
    // The view shows neither the picture nor a piece.
    bool ViewIsEmpty() const;

    // Another program's picture on the X clipboard is fetched and decoded
    // beside the window, which goes on meanwhile (its status bar saying so
    // after a moment), and floats once it has come; a paste asked for then
    // waits for that one. Elsewhere (the program's own copy, other
    // platforms) the clipboard is read at once.
    void Paste();
    // "Einfügen" once the clipboard has been read: drops a floating piece,
    // then floats `picture` as a new piece at the paste point, framed, with
    // the mark tool on. White and alpha below 128 are transparent. False,
    // with a message and nothing changed, when the picture is empty or past
    // the pixel budget.
    bool PastePicture(const QImage& picture);

private:
    // "Einfügen" with the clipboard's picture read: floats it, or says why
    // not.
    void Land(ClipboardPicture read);
    // The X clipboard's picture fetched beside the window; false where it
    // cannot be (no X, the program's own copy, no thread).
    bool PasteBeside();
    // The rest of PastePicture, for a piece already split into its image
    // and mask (of a size within the pixel budget).
    bool PastePiece(const tk::KeyedPicture& piece);
    // notice_, told only while the window lives.
    std::function<void(const QString&)> WaitNotice() const;

    QWidget& window_;
    const PanelSet& p_;
    Selection& sel_;
    Gestures& gestures_;
    UndoRedo& undo_;
    const KeyRuleStore& rules_;
    std::function<void(const QString&)> notice_;
    PasteJob paste_;
    bool waitTold_ = false; // the status bar says the paste is on its way
};
