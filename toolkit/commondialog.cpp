// SPDX-License-Identifier: MIT
#include "toolkit/commondialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace tk {

namespace {
// Shows a file dialog or asks the responder in its place, and treats both answers alike: a path is
// stored in FileName as an absolute one, and a cancel either raises or returns. The responder is
// shared by all dialogs and stays set until replaced.
CommonDialog::Responder& TheResponder()
{
    static CommonDialog::Responder r;
    return r;
}
} // namespace

void CommonDialog::SetResponder(Responder r)
{
    TheResponder() = std::move(r);
}

QStringList CommonDialog::QtNameFilters() const
{
    // Qt shows a filter's label and reads its patterns from the last
    // parenthesised group; with the details hidden, only the label shows.
    QStringList out;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    // Takes label and pattern in pairs and leaves out a last label without a pattern.
    // "Icons|*.ico;*.cur" becomes "Icons (*.ico *.cur)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString t = p.trimmed();
            patterns << (t == QLatin1String("*.*") ? QStringLiteral("*") : t);
        }
        out << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

void CommonDialog::ShowOpen()
{
    Show(Purpose::Open);
}

void CommonDialog::ShowSave()
{
    Show(Purpose::Save);
}

void CommonDialog::Show(Purpose purpose)
{
    const bool save = purpose == Purpose::Save;
    // Set before the responder is called, so that IsSave already answers for this call.
    save_ = save;
    std::optional<QString> chosen;
    if (TheResponder()) {
        chosen = TheResponder()(*this);
    } else {
        QFileDialog dialog(owner_, DialogTitle);
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setFileMode((Flags & cdlOFNFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        const QStringList filters = QtNameFilters();
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            // FilterIndex counts from one; a number outside the list selects the first filter.
            dialog.selectNameFilter(filters.value(FilterIndex - 1, filters.first()));
        }
        if (!InitDir.isEmpty())
            dialog.setDirectory(InitDir);
        if (!TypeLabel.isEmpty())
            dialog.setLabelText(QFileDialog::FileType, TypeLabel);
        if (!FileName.isEmpty()) {
            const QFileInfo proposed(FileName);
            // Comes after InitDir so that a full path's folder wins over it.
            if (proposed.isAbsolute())
                dialog.setDirectory(proposed.absolutePath());
            dialog.selectFile(proposed.fileName());
        }
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first();
    }
    // On a cancel FileName keeps its earlier value, so without CancelError the caller sees no
    // difference from choosing the same file again.
    if (!chosen) {
        if (CancelError)
            throw DialogCancelled();
        return;
    }
    FileName = QFileInfo(*chosen).absoluteFilePath();
}

QString CommonDialog::FileTitle() const
{
    return FileName.isEmpty() ? QString() : QFileInfo(FileName).fileName();
}

} // namespace tk
