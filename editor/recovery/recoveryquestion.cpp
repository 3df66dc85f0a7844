// SPDX-License-Identifier: MIT
#include "editor/recovery/recoveryquestion.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace {

// Words the question about one copy and gets its answer, from the installed sink if there is one
// and otherwise from a modal box. The sink is a single static shared by the whole process, made on
// first use and looked up anew for each question. The text is built before that choice, so a sink
// is given the same words the box would show.
RecoveryAnswerSink& Sink()
{
    static RecoveryAnswerSink sink;
    return sink;
}

QString QuestionText(const RecoveryInfo& info)
{
    const QString when = QLocale().toString(info.changed, QLocale::LongFormat);
    const QString name =
        info.title.isEmpty() ? QCoreApplication::translate("RecoveryQuestion", "Untitled") : info.title;
    // Both values go in through one arg() call, which replaces in a single pass, so a title that
    // itself contains "%2" stays as it is.
    return QCoreApplication::translate("RecoveryQuestion",
                                       "Velumbra ended without saving \u201C%1\u201D. A recovery copy holds the "
                                       "picture as it was at its last change, %2.")
        .arg(name, when);
}

} // namespace

void SetRecoveryAnswerSink(RecoveryAnswerSink sink)
{
    Sink() = std::move(sink);
}

RecoveryAnswer AskAboutCopy(QWidget* parent, const RecoveryInfo& info)
{
    const QString text = QuestionText(info);
    if (Sink())
        return Sink()(info, text);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Velumbra"), text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("RecoveryQuestion"));
    if (!info.sourcePath.isEmpty())
        box.setInformativeText(info.sourcePath);
    QPushButton* restore = box.addButton(QCoreApplication::translate("RecoveryQuestion", "Wiederherstellen"),
                                         QMessageBox::AcceptRole);
    QPushButton* discard =
        box.addButton(QCoreApplication::translate("RecoveryQuestion", "Verwerfen"), QMessageBox::DestructiveRole);
    QPushButton* later = box.addButton(QStringLiteral("Später"), QMessageBox::RejectRole);
    box.setDefaultButton(restore);
    // Esc and the box's close button then count as a click on `later`.
    box.setEscapeButton(later);
    box.exec();
    // Buttons are told apart by pointer; whatever is neither restore nor discard ends as Later,
    // which neither removes nor opens the copy.
    if (box.clickedButton() == restore)
        return RecoveryAnswer::Restore;
    if (box.clickedButton() == discard)
        return RecoveryAnswer::Discard;
    return RecoveryAnswer::Later;
}
