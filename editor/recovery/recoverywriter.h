// SPDX-License-Identifier: MIT
#pragma once
// Keeps a recovery copy of the window while its picture has unsaved
// changes, so that a crash, a kill or a power cut costs a few seconds of
// work at most.
//
// The copy is written about two seconds after the last change, and at
// least every ten seconds while changes go on. The interface thread only
// takes the panels' pictures, which share their tiles with the panels, and
// hands them to a thread of the copy's own, which writes them; the panels
// copy a tile only when they change it. A save, a discard or undoing back
// to the saved picture removes the copy; so does a clean quit.

#include "editor/history/history.h"
#include "editor/recovery/recoverycopy.h"
#include "editor/recovery/recoveryfolder.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

class Gestures;
class PictureFile;
class UndoRedo;

class RecoveryWriter {
public:
    RecoveryWriter(UndoRedo& undo, const SelectionState& state, const Gestures& gestures, PictureFile& file);
    // Waits for a copy being written; then, unless the program ends on a
    // signal (WriteLastCopies), removes the copy.
    ~RecoveryWriter();
    RecoveryWriter(const RecoveryWriter&) = delete;
    RecoveryWriter& operator=(const RecoveryWriter&) = delete;

    // The window as the copy `left` holds it, `copy` read from it; the copy
    // becomes this window's own, and the picture counts as changed.
    void Restore(RecoveryFolder::LeftCopy& left, const RecoveryCopy& copy);

    // The window is closing cleanly (saved, or the changes discarded):
    // the copy goes, and no last copy is written for it.
    void EndCleanly();

    // Writes every window's last copy now, on this thread, and keeps them
    // after the windows go: the program is ending on a signal, or is being
    // ended by exit() from below (Qt's xcb plugin when the X server goes).
    // Once only.
    static void WriteLastCopies();

    // How many panels a copy of this window holds.
    std::size_t Panels() const;

    // This window's copy, written or not; empty when no copy can be kept.
    QString CopyPath() const { return folder_.Active() ? folder_.CopyPath() : QString(); }
    // A copy is being made between events or written in the background.
    bool Writing() const { return busy_.load() || preparing_.copy; }
    // The waits, for tests: after the last change, at most since the first
    // change not yet in the copy, and between looks at the history.
    void SetWaits(int quietMs, int longestMs, int lookMs);
    // What a snapshot costs the interface thread: the copy taken, before
    // it is handed on (for the benchmark).
    std::shared_ptr<RecoveryCopy> TakeCopy() const;
    // The same copy taken without working anything out: the window's
    // state as it is, its tiles shared.
    std::shared_ptr<RecoveryCopy> TakeSnapshot() const;
    // A snapshot being worked out a band at a time between events.
    struct Preparation {
        std::shared_ptr<RecoveryCopy> copy;
        std::size_t picture = 0; // panel * 2, + 1 for its image
        int row = 0;
        int band = 128; // rows worked out at once: one row of tiles
    };
    // Works out tiles of the copy until about `budgetMs` have passed; true
    // once nothing is left to work out.
    static bool WorkOutSome(Preparation& p, double budgetMs);

private:
    // What the copy must follow: the picture and where a piece lies.
    struct Mark {
        Revision revision;
        std::int16_t marked = 0, lifted = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        bool operator==(const Mark&) const = default;
    };
    Mark MarkNow() const;
    void Look();
    void StartWrite();
    // One turn of working out the copy taken for the next write; hands it
    // to the writing thread once it is all there.
    void Prepare();
    void HandOn(std::shared_ptr<RecoveryCopy> copy);
    void WriteNow();
    void Written(const QString& why);
    // Waits for the writing thread; with Stop, tells it to give up first.
    enum class Waiting { Finish, Stop };
    void Join(Waiting waiting = Waiting::Finish);

    UndoRedo& undo_;
    const SelectionState& state_;
    const Gestures& gestures_;
    PictureFile& file_;
    RecoveryFolder folder_;
    QObject context_; // receives what the writing thread reports
    QTimer look_;
    QElapsedTimer clock_;
    int quietMs_ = 2000;
    int longestMs_ = 10000;
    Mark seen_;           // the mark at the last look
    bool behind_ = false; // the copy lacks changes since
    qint64 firstBehind_ = 0, lastChange_ = 0;
    QDateTime changedAt_; // the last change, as the copy tells it
    bool copyThere_ = false;
    bool keep_ = false;
    bool ended_ = false;
    std::thread worker_;
    // The copy being worked out between events, and where that stands.
    Preparation preparing_;
    QTimer prepare_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> stop_{false};
};
