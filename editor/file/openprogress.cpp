// SPDX-License-Identifier: MIT
#include "editor/file/openprogress.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>

namespace {

constexpr int kUsualDelayMs = 500;
// How often reading stops to repaint and to look at the cancel button.
constexpr int kLookEveryMs = 30;

int g_delayMs = kUsualDelayMs;

// The rows a PNG file declares, read from its first 24 bytes; 0 for any
// other file. PNG is what is read row by row as it decodes, so it is what a
// bar can follow; other formats hand their rows on at the end. Nothing else
// of the file is read here: the loader alone reads pictures, with its own
// checks.
int DeclaredPngRows(const QString& path)
{
    // Only a regular file: opening a pipe would wait for a writer.
    if (!QFileInfo(path).isFile())
        return 0;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = f.read(24);
    if (head.size() < 24 || !head.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)) || head.mid(12, 4) != "IHDR")
        return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(head.constData()) + 20;
    const quint32 rows = (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
    return rows <= 0x7FFFFFFFu ? int(rows) : 0;
}

} // namespace

void OpenProgress::SetDelay(int ms)
{
    g_delayMs = ms < 0 ? kUsualDelayMs : ms;
}

OpenProgress::OpenProgress(QWidget* window, const QString& path)
    : window_(window), name_(QFileInfo(path).fileName())
{
    // 0 leaves the bar moving without a length.
    rows_ = DeclaredPngRows(path);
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
        dialog_ = std::make_unique<QProgressDialog>(
            QCoreApplication::translate("OpenProgress", "Opening \u201C%1\u201D\u2026").arg(name_),
            QCoreApplication::translate("OpenProgress", "Cancel"), 0, rows_, window_);
        // Titled as the open dialog was, the same in every language.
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
