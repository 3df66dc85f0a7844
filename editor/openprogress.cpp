#include "editor/openprogress.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QImageReader>
#include <QProgressDialog>

namespace {

constexpr int kUsualDelayMs = 500;
// How often reading stops to repaint and to look at the cancel button.
constexpr int kLookEveryMs = 30;

int g_delayMs = kUsualDelayMs;

} // namespace

void OpenProgress::SetDelay(int ms)
{
    g_delayMs = ms < 0 ? kUsualDelayMs : ms;
}

OpenProgress::OpenProgress(QWidget* window, const QString& path)
    : window_(window), name_(QFileInfo(path).fileName())
{
    // The header alone, for the bar's length; 0 leaves the bar moving
    // without one.
    rows_ = std::max(0, QImageReader(path).size().height());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    busy_ = true;
    clock_.start();
}

OpenProgress::~OpenProgress()
{
    End();
}

tk::PictureRowObserver OpenProgress::Rows()
{
    return [this](int y, const std::uint32_t*, int) { Row(y); };
}

void OpenProgress::Row(int y)
{
    const qint64 now = clock_.elapsed();
    if (now - lastLook_ < kLookEveryMs)
        return;
    lastLook_ = now;
    if (!dialog_ && now >= g_delayMs) {
        dialog_ = std::make_unique<QProgressDialog>(QStringLiteral("Opening \u201C%1\u201D\u2026").arg(name_),
                                                    QStringLiteral("Cancel"), 0, rows_, window_);
        dialog_->setWindowTitle(QStringLiteral("Velumbra - Open"));
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setAutoReset(false);
        dialog_->setAutoClose(false);
        dialog_->setMinimumDuration(0);
        dialog_->show();
    }
    if (dialog_) {
        dialog_->setValue(std::min(y + 1, rows_));
        // The dialog takes the keyboard and the mouse; the window behind it
        // only repaints.
        QCoreApplication::processEvents();
        if (dialog_->wasCanceled())
            throw OpenCancelled{};
    } else {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void OpenProgress::Read()
{
    dialog_.reset();
}

void OpenProgress::End()
{
    Read();
    if (busy_) {
        QApplication::restoreOverrideCursor();
        busy_ = false;
    }
}
