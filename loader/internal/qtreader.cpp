// SPDX-License-Identifier: MIT
#include "loader/internal/qtreader.h"

#include "loader/internal/refusal.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QLoggingCategory>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace tk::load {

using Reason = PictureLoadError::Reason;

namespace {

// The file with FF D9 after its last byte.
class WithEndMarker : public QIODevice {
public:
    // Holds the file by reference, so the file must be open, seekable and outlive this device.
    explicit WithEndMarker(QIODevice& file) : file_(file) { open(QIODevice::ReadOnly); }
    // Counts the two added bytes, so that a reader going by the size reads as far as the marker.
    qint64 size() const override { return file_.size() + 2; }
    bool isSequential() const override { return false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // The file's position is set anew for each read, because the decoder moves this device and
        // not the file beneath it. With a 10-byte file, a read of 20 from position 0 gives its 10
        // bytes and then FF D9, 12 in all; one from 11 gives D9 alone, and one from 12 gives
        // nothing.
        const qint64 at = pos(), fileSize = file_.size();
        qint64 done = 0;
        if (at < fileSize) {
            if (!file_.seek(at))
                return -1;
            done = file_.read(data, std::min(maxSize, fileSize - at));
            if (done < 0)
                return -1;
        }
        static constexpr char kEoi[2] = {char(0xFF), char(0xD9)};
        for (qint64 p = at + done; done < maxSize && p < fileSize + 2; ++p, ++done)
            data[done] = kEoi[p - fileSize];
        return done;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& file_;
};

// What the decoder warned during the read, caught on this thread only.
// Warnings are delivered even where logging rules turn them off.
class WarningCatcher {
public:
    WarningCatcher()
    {
        // Set before the callbacks are installed: both find their object through it, and Qt runs a
        // new filter at once over the categories that exist.
        current_ = this;
        thread_ = QThread::currentThread();
        previousHandler_ = qInstallMessageHandler(Handle);
        previousFilter_ = QLoggingCategory::installFilter(EnableWarnings);
    }
    ~WarningCatcher()
    {
        // current_ is cleared last, because either callback may still run until it has been
        // replaced.
        QLoggingCategory::installFilter(previousFilter_);
        qInstallMessageHandler(previousHandler_);
        current_ = nullptr;
    }
    WarningCatcher(const WarningCatcher&) = delete;
    WarningCatcher& operator=(const WarningCatcher&) = delete;

    const QString& First() const { return first_; }
    bool Any() const { return count_ > 0; }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        WarningCatcher* self = current_;
        // Warnings from the reading thread are kept back and not logged; everything else goes on
        // to the handler that was there before. Only that thread touches count_ and first_, so
        // they need no lock.
        if (self && QThread::currentThread() == self->thread_ && type == QtWarningMsg) {
            if (self->count_++ == 0)
                self->first_ = text;
            return;
        }
        if (self && self->previousHandler_)
            self->previousHandler_(type, context, text);
    }

    static void EnableWarnings(QLoggingCategory* category)
    {
        // The earlier filter runs first, so that its rules still hold for other categories but
        // cannot undo the setting made below.
        if (current_ && current_->previousFilter_)
            current_->previousFilter_(category);
        if (qstrcmp(category->categoryName(), "default") == 0)
            category->setEnabled(QtWarningMsg, true);
    }

    // Qt has one message handler and one category filter for the whole process, so only one
    // catcher may be in place at a time.
    static inline WarningCatcher* current_ = nullptr;
    QThread* thread_ = nullptr;
    QtMessageHandler previousHandler_ = nullptr;
    QLoggingCategory::CategoryFilter previousFilter_ = nullptr;
    QString first_;
    int count_ = 0;
};

} // namespace

QImage ReadWithQt(QIODevice& file, Kind kind, const QByteArray& format, EndMarker end)
{
    if (!file.seek(0))
        Refuse(Reason::Unreadable, QCoreApplication::translate("Loader", "the file cannot be read"));
    WithEndMarker closed(file);
    // The reader keeps a pointer to its device, so `closed` is declared first and outlives it.
    QImageReader reader(end == EndMarker::Missing ? static_cast<QIODevice*>(&closed) : &file, format);
    reader.setAutoTransform(true);
    QImage image;
    QString warning;
    {
        // Catching ends with this block, before any refusal; the text is copied out because it
        // goes with the catcher.
        WarningCatcher catcher;
        image = reader.read(); // the first frame of an animation
        if (catcher.Any())
            warning = catcher.First();
    }
    const QString name = FormatName(format);
    // Tested before the JPEG rule, which would otherwise report a JPEG that ran out of memory as
    // damaged.
    if (image.isNull() && warning.contains(QLatin1String("out of memory"), Qt::CaseInsensitive))
        Refuse(Reason::OutOfMemory,
               QCoreApplication::translate("Loader", "there is not enough memory to open it"));
    // Applies even when an image came back; for other kinds a warning beside a decoded image is
    // ignored.
    if (kind == Kind::Jpeg && !warning.isEmpty())
        Refuse(Reason::Damaged, QCoreApplication::translate(
                                    "Loader", "the file is damaged: its JPEG decoder reports \u201C%1\u201D")
                                    .arg(warning.trimmed()));
    if (image.isNull()) {
        if (reader.error() == QImageReader::DeviceError)
            Refuse(
                Reason::Unreadable,
                QCoreApplication::translate("Loader", "the file cannot be read (%1)").arg(reader.errorString()));
        Refuse(
            Reason::Damaged,
            QCoreApplication::translate("Loader", "the file is damaged: its %1 data cannot be decoded").arg(name));
    }
    return image;
}

} // namespace tk::load
