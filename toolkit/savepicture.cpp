// SPDX-License-Identifier: MIT
#include "toolkit/savepicture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImageWriter>
#include <QSaveFile>

#include <QFileInfo>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace tk {

namespace {

// System messages start with a capital ("No space left on device"); the
// program's messages run them on after a colon.
QString AsPhrase(QString s)
{
    if (s.size() > 1 && s[0].isUpper() && s[1].isLower())
        s[0] = s[0].toLower();
    return s;
}

// Qt words some refusals in its own terms ("existing file ... is not
// writable"); the user is told what the system says of the file or, when
// it does not exist, of its folder.
QString SystemReason(const QString& path, const QFileDevice& file)
{
    const QFileInfo info(path);
    for (const QString& target : {info.absoluteFilePath(), info.absolutePath()}) {
        if (!QFileInfo::exists(target) && target != info.absolutePath())
            continue;
        if (::access(QFile::encodeName(target).constData(), W_OK) != 0)
            return AsPhrase(QString::fromLocal8Bit(std::strerror(errno)));
    }
    return AsPhrase(file.errorString());
}

QByteArray Encode(const QImage& image, const QString& path, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // The WebP writer is lossless only at the top quality.
    if (qstrcmp(format, "webp") == 0)
        writer.setQuality(100);
    if (!writer.write(image))
        throw PictureSaveError(path,
                               QCoreApplication::translate("Toolkit", "the picture cannot be written as %1: %2")
                                   .arg(QString::fromLatin1(format).toUpper(), AsPhrase(writer.errorString())));
    return bytes;
}

} // namespace

PictureSaveError::PictureSaveError(QString path, QString detail)
    : ToolkitError(detail.toStdString()), path_(std::move(path))
{
    message_ = QCoreApplication::translate("Toolkit", "Cannot save \u201C%1\u201D: %2.")
                   .arg(QDir::toNativeSeparators(path_), detail);
}

void SavePicture(const QImage& image, const QString& path, const char* format)
{
    if (image.isNull())
        throw PictureSaveError(path, QCoreApplication::translate("Toolkit", "there is no picture to save"));
    QByteArray bytes;
    try {
        bytes = Encode(image, path, format);
    } catch (const std::bad_alloc&) {
        throw PictureSaveError(
            path, QCoreApplication::translate("Toolkit", "there is not enough memory to encode the picture"));
    }

    SaveFileBytes(bytes, path);
}

void SaveFileBytes(const QByteArray& bytes, const QString& path)
{
    QSaveFile file(path);
    // Unbuffered: a write the disk refuses must fail here, where it is seen.
    // Buffered, it would fail in the flush inside commit(), which Qt 6.4
    // does not report, and a short file would replace the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw PictureSaveError(path, SystemReason(path, file));
    // A full disk takes part of a write and reports nothing; only the next
    // write says why. Keep writing until every byte is taken or one fails,
    // and never commit a short file.
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (done < bytes.size()) {
        const QString why = file.error() != QFileDevice::NoError
                                ? AsPhrase(file.errorString())
                                : QCoreApplication::translate("Toolkit", "the file took only part of the picture");
        file.cancelWriting();
        throw PictureSaveError(path, why);
    }
    if (!file.flush()) {
        const QString why = AsPhrase(file.errorString());
        file.cancelWriting();
        throw PictureSaveError(path, why);
    }
    if (!file.commit())
        throw PictureSaveError(path, AsPhrase(file.errorString()));
}

} // namespace tk
