// SPDX-License-Identifier: MIT
#include "editor/recovery/recoveryoffer.h"

#include "editor/recovery/recoveryfolder.h"
#include "editor/recovery/recoveryformat.h"
#include "editor/recovery/recoveryquestion.h"
#include "editor/recovery/recoverywriter.h"
#include "toolkit/msgbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Goes through the copies left behind, reading only the header of each before the user is asked,
// and the whole file only after Restore is chosen. Either read can fail, and both failures take
// the same two ways out: a Damaged file is set aside, while any other fault leaves it in place.
// Whatever the outcome, the loop goes on to the next copy, and only copies handed to a writer are
// counted.
void TellSetAside(QWidget& window, RecoveryFolder::LeftCopy& left, const QString& why)
{
    const QString name = QDir::toNativeSeparators(left.path);
    const QString aside = RecoveryFolder::SetAside(left);
    tk::MsgBox(&window, tk::MsgIcon::Warning, QStringLiteral("Velumbra"),
               QCoreApplication::translate(
                   "RecoveryOffer",
                   "The recovery copy \u201C%1\u201D cannot be used: %2. It was set aside as \u201C%3\u201D.")
                   .arg(name, why, QFileInfo(aside).fileName()));
}

void TellNotNow(QWidget& window, const RecoveryFolder::LeftCopy& left, const QString& why)
{
    tk::MsgBox(&window, tk::MsgIcon::Warning, QStringLiteral("Velumbra"),
               QCoreApplication::translate(
                   "RecoveryOffer",
                   "The recovery copy \u201C%1\u201D cannot be restored now: %2. It is kept for the next start.")
                   .arg(QDir::toNativeSeparators(left.path), why));
}

} // namespace

int OfferRecoveryCopies(QWidget& firstWindow, RecoveryWriter& first,
                        const std::function<RecoveryWriter&()>& another)
{
    const std::size_t panels = first.Panels();
    int restored = 0;
    for (RecoveryFolder::LeftCopy& left : RecoveryFolder::LeftBehind()) {
        const RecoveryRead info = ReadRecoveryInfo(left.path, panels);
        if (!info.copy) {
            if (info.fault == RecoveryFault::Damaged)
                TellSetAside(firstWindow, left, info.why);
            else
                TellNotNow(firstWindow, left, info.why);
            continue;
        }
        switch (AskAboutCopy(&firstWindow, info.copy->info)) {
        // `continue` here goes on with the next copy in the for loop, whereas `break` leaves only
        // the switch and so leads on to the full read.
        case RecoveryAnswer::Later: continue;
        case RecoveryAnswer::Discard: RecoveryFolder::Remove(left); continue;
        case RecoveryAnswer::Restore: break;
        }
        // Damage beyond the header can show only now, so the faults are sorted out a second time.
        const RecoveryRead read = ReadRecoveryFile(left.path, panels);
        if (!read.copy) {
            if (read.fault == RecoveryFault::Damaged)
                TellSetAside(firstWindow, left, read.why);
            else
                TellNotNow(firstWindow, left, read.why);
            continue;
        }
        // Chosen only after the read succeeded, so a copy that fails neither uses up the first
        // window nor opens a new one: of three copies to restore, with the first unreadable, the
        // second goes into `first` and the third into another().
        RecoveryWriter& into = restored == 0 ? first : another();
        into.Restore(left, *read.copy);
        ++restored;
    }
    return restored;
}
