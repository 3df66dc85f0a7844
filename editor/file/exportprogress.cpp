// SPDX-License-Identifier: MIT
#include "editor/file/exportprogress.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QProgressDialog>

namespace {

constexpr int kUsualDelayMs = 500;

int g_delayMs = kUsualDelayMs;

} // namespace

void ExportProgress::SetDelay(int ms)
{
    g_delayMs = ms < 0 ? kUsualDelayMs : ms;
}

ExportProgress::ExportProgress(QWidget* window, const QString& path)
    : window_(window), name_(QFileInfo(path).fileName())
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    clock_.start();
}

ExportProgress::~ExportProgress()
{
    dialog_.reset();
    QApplication::restoreOverrideCursor();
}

tk::PngProgress ExportProgress::Bands()
{
    return [this](int done, int total) { return Band(done, total); };
}

tk::PngGoOn ExportProgress::Band(int done, int total)
{
    if (!dialog_ && clock_.elapsed() >= g_delayMs) {
        dialog_ = std::make_unique<QProgressDialog>(tr("Writing \u201C%1\u201D\u2026").arg(name_), tr("Cancel"), 0,
                                                    total, window_);
        // Titled as the open's progress is, the same in every language.
        dialog_->setWindowTitle(QStringLiteral("Velumbra - Export"));
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setAutoReset(false);
        dialog_->setAutoClose(false);
        dialog_->setMinimumDuration(0);
        dialog_->show();
    }
    if (!dialog_) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return tk::PngGoOn::Yes;
    }
    dialog_->setValue(std::min(done, total));
    // The dialog takes the keyboard and the mouse; the window behind it
    // only repaints.
    QCoreApplication::processEvents();
    return dialog_->wasCanceled() ? tk::PngGoOn::Stop : tk::PngGoOn::Yes;
}
