// SPDX-License-Identifier: MIT
#include "toolkit/savepicture.h"

#include "toolkit/safewrite.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImageWriter>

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

QByteArray Encode(const QImage& image, const QString& path, const char* format, const PngProgress& progress)
{
    // PNG is the program's own, deflated on every thread.
    if (qstricmp(format, "png") == 0)
        return EncodePng(image, {}, progress);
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

void SavePicture(const QImage& image, const QString& path, const char* format, const PngProgress& progress)
{
    if (image.isNull())
        throw PictureSaveError(path, QCoreApplication::translate("Toolkit", "there is no picture to save"));
    QByteArray bytes;
    try {
        bytes = Encode(image, path, format, progress);
    } catch (const std::bad_alloc&) {
        throw PictureSaveError(
            path, QCoreApplication::translate("Toolkit", "there is not enough memory to encode the picture"));
    }

    SaveFileBytes(bytes, path);
}

void SaveFileBytes(const QByteArray& bytes, const QString& path)
{
    const QString why = WriteWholeFile(path, bytes);
    if (!why.isEmpty())
        throw PictureSaveError(path, why);
}

} // namespace tk
