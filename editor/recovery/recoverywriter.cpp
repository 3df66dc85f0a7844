// SPDX-License-Identifier: MIT
#include "editor/recovery/recoverywriter.h"

#include "editor/file/picturefile.h"
#include "editor/history/undoredo.h"
#include "editor/recovery/recoveryformat.h"
#include "editor/selection/gestures.h"
#include "toolkit/tilecopy.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// Outlives every static: the last copies may be written from an exit
// handler.
std::vector<RecoveryWriter*>& Writers()
{
    static auto* writers = new std::vector<RecoveryWriter*>;
    return *writers;
}

bool g_lastWritten = false;

// Tells on stderr that the copy at PATH was not written, and why; the
// copy's name as its exact bytes.
void TellNotWritten(const QString& path, const QString& why)
{
    QByteArray line =
        QCoreApplication::translate("RecoveryWriter", "velumbra: cannot write the recovery copy %1: %2\n")
            .arg(QStringLiteral("%1"), why)
            .toLocal8Bit();
    std::fputs(line.replace("%1", QFile::encodeName(path)).constData(), stderr);
}

} // namespace

RecoveryWriter::RecoveryWriter(UndoRedo& undo, const SelectionState& state, const Gestures& gestures,
                               PictureFile& file)
    : undo_(undo), state_(state), gestures_(gestures), file_(file)
{
    Writers().push_back(this);
    clock_.start();
    seen_ = MarkNow();
    look_.setInterval(250);
    QObject::connect(&look_, &QTimer::timeout, &context_, [this] { Look(); });
    prepare_.setSingleShot(true);
    prepare_.setInterval(0);
    QObject::connect(&prepare_, &QTimer::timeout, &context_, [this] { Prepare(); });
    if (folder_.Active())
        look_.start();
}

RecoveryWriter::~RecoveryWriter()
{
    Writers().erase(std::remove(Writers().begin(), Writers().end(), this), Writers().end());
    // A clean quit removes the copy: what is being written is of no use.
    Join(keep_ ? Waiting::Finish : Waiting::Stop);
    if (!keep_)
        folder_.RemoveCopy();
}

std::size_t RecoveryWriter::Panels() const
{
    return undo_.Snapshot().panels.size();
}

void RecoveryWriter::SetWaits(int quietMs, int longestMs, int lookMs)
{
    quietMs_ = quietMs;
    longestMs_ = longestMs;
    look_.setInterval(lookMs);
}

RecoveryWriter::Mark RecoveryWriter::MarkNow() const
{
    const SelectionState& s = state_;
    return Mark{undo_.Current(), s.Marked, s.Lifted, s.X1, s.Y1, s.X2, s.Y2};
}

void RecoveryWriter::Look()
{
    if (busy_.load() || preparing_.copy)
        return; // looked at again once the copy under way is written
    Join();
    if (!undo_.IsChanged()) {
        // Saved, discarded, or undone back to what the file holds.
        if (copyThere_)
            folder_.RemoveCopy();
        copyThere_ = false;
        behind_ = false;
        seen_ = MarkNow();
        return;
    }
    const qint64 now = clock_.elapsed();
    const Mark mark = MarkNow();
    if (!(mark == seen_) || !copyThere_) {
        if (!(mark == seen_))
            changedAt_ = QDateTime::currentDateTime();
        if (!changedAt_.isValid())
            changedAt_ = QDateTime::currentDateTime();
        seen_ = mark;
        lastChange_ = now;
        if (!behind_)
            firstBehind_ = now;
        behind_ = true;
    }
    // Never in the middle of a press: the window is then half way
    // between two states.
    if (!behind_ || gestures_.Held())
        return;
    if (now - lastChange_ >= quietMs_ || now - firstBehind_ >= longestMs_)
        StartWrite();
}

std::shared_ptr<RecoveryCopy> RecoveryWriter::TakeCopy() const
{
    std::shared_ptr<RecoveryCopy> copy = TakeSnapshot();
    // Tiles whose pixels are still to be worked out are worked out here:
    // only plain pixels may be read while the panels go on.
    for (const PanelState& p : copy->state.panels) {
        tk::WorkOut(p.picture);
        tk::WorkOut(p.image);
    }
    return copy;
}

bool RecoveryWriter::WorkOutSome(Preparation& prep, double budgetMs)
{
    // A step closed from how its tiles were made leaves them to be worked
    // out: after a whole-picture move that is every tile of several
    // panels, far more than one frame's work. A turn works out one band of
    // tile rows after another until its budget is spent, so that it ends
    // within a band of it. Bands are not grown where they are quick: a
    // band grown over a picture whose tiles were there, or over rows of
    // one colour, met the next picture's deep tiles at thousands at once.
    QElapsedTimer spent;
    spent.start();
    const std::vector<PanelState>& panels = prep.copy->state.panels;
    bool worked = false;
    while (prep.picture < panels.size() * 2) {
        const PanelState& panel = panels[prep.picture / 2];
        const tk::StdPicture& p = prep.picture % 2 ? panel.image : panel.picture;
        if (prep.row >= p.Height() || tk::WorkedOut(p)) {
            ++prep.picture;
            prep.row = 0;
            continue;
        }
        // At least one band a turn, whatever the budget.
        if (worked && double(spent.nsecsElapsed()) >= budgetMs * 1e6)
            return false;
        worked = true;
        tk::WorkOutRows(p, prep.row, prep.band);
        prep.row += prep.band;
    }
    return true;
}

std::shared_ptr<RecoveryCopy> RecoveryWriter::TakeSnapshot() const
{
    auto copy = std::make_shared<RecoveryCopy>();
    copy->state = undo_.Snapshot();
    copy->info.sourcePath = file_.PicturePath();
    copy->info.title = file_.PictureName();
    copy->info.changed = changedAt_.isValid() ? changedAt_ : QDateTime::currentDateTime();
    copy->info.pid = qint64(::getpid());
    return copy;
}

void RecoveryWriter::StartWrite()
{
    preparing_ = Preparation{TakeSnapshot()};
    behind_ = false;
    Prepare();
}

void RecoveryWriter::Prepare()
{
    if (!preparing_.copy)
        return;
    // About an eighth of a frame a turn, so that input is never kept
    // waiting behind the copy.
    if (!WorkOutSome(preparing_, 2.0)) {
        prepare_.start();
        return;
    }
    HandOn(std::exchange(preparing_, Preparation{}).copy);
}

void RecoveryWriter::HandOn(std::shared_ptr<RecoveryCopy> copy)
{
    busy_.store(true);
    const QString path = folder_.CopyPath();
    worker_ = std::thread([this, copy = std::move(copy), path]() mutable {
        const QString why = WriteRecoveryFile(*copy, path, &stop_);
        copy.reset();
        QMetaObject::invokeMethod(
            &context_, [this, why] { Written(why); }, Qt::QueuedConnection);
        busy_.store(false);
    });
}

void RecoveryWriter::Written(const QString& why)
{
    Join();
    if (keep_)
        return; // the last copy was written since, on the interface thread
    if (!why.isEmpty()) {
        // Tried again at the next look; the user's work is still in the
        // window.
        TellNotWritten(folder_.CopyPath(), why);
        behind_ = true;
        return;
    }
    copyThere_ = true;
    Look();
}

void RecoveryWriter::Join(Waiting waiting)
{
    if (!worker_.joinable())
        return;
    stop_.store(waiting == Waiting::Stop);
    worker_.join();
    stop_.store(false);
}

void RecoveryWriter::EndCleanly()
{
    ended_ = true;
    look_.stop();
    prepare_.stop();
    preparing_ = Preparation{};
    Join(Waiting::Stop);
    folder_.RemoveCopy();
    copyThere_ = false;
}

void RecoveryWriter::WriteNow()
{
    if (ended_)
        return;
    // Written again below, with what the window holds now.
    prepare_.stop();
    preparing_ = Preparation{};
    Join(Waiting::Stop);
    if (!folder_.Active())
        return;
    keep_ = true;
    if (!undo_.IsChanged()) {
        folder_.RemoveCopy();
        copyThere_ = false;
        return;
    }
    const QString why = WriteRecoveryFile(*TakeCopy(), folder_.CopyPath());
    if (!why.isEmpty())
        TellNotWritten(folder_.CopyPath(), why);
    copyThere_ = why.isEmpty();
    behind_ = false;
}

void RecoveryWriter::WriteLastCopies()
{
    if (std::exchange(g_lastWritten, true))
        return;
    for (RecoveryWriter* w : Writers())
        w->WriteNow();
}

void RecoveryWriter::Restore(RecoveryFolder::LeftCopy& left, const RecoveryCopy& copy)
{
    Join();
    undo_.PutRecovered(copy.state);
    file_.TakeRecovered(copy.info.sourcePath, copy.info.title);
    changedAt_ = copy.info.changed;
    copyThere_ = folder_.Adopt(left);
    seen_ = MarkNow();
    behind_ = !copyThere_;
    lastChange_ = firstBehind_ = clock_.elapsed();
}
