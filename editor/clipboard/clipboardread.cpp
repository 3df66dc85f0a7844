// SPDX-License-Identifier: MIT
#include "editor/clipboard/clipboardread.h"

#include "editor/clipboard/keyedrows.h"

#include "loader/loadpicture.h"
#include "toolkit/limits.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>

#include <cstdint>

namespace {

QString TooLarge(std::int64_t w, std::int64_t h)
{
    return QCoreApplication::translate(
               "ClipboardCommands",
               "the clipboard's picture is %1 x %2 pixels; at most %3 pixels a side and %4 pixels in "
               "all can be pasted")
        .arg(w)
        .arg(h)
        .arg(tk::kMaxSide)
        .arg(tk::kMaxPixels);
}

bool Fits(std::int64_t w, std::int64_t h)
{
    // The sides are compared first, so the product is formed only for sides within kMaxSide, and
    // in 64 bits, where two int sides cannot overflow it. A picture exactly at a limit still fits.
    return w <= tk::kMaxSide && h <= tk::kMaxSide && w * h <= tk::kMaxPixels;
}

// The name the loader's rules and messages know the clipboard's picture
// by: its type as an extension, which tells TGA (it has no signature).
QString NameFor(const QString& mimeType)
{
    // "image/x-tga" becomes "clipboard.tga" and "image/bmp" becomes "clipboard.bmp"; a type
    // without a slash leaves nothing here and is named "clipboard.png".
    QString type = mimeType.section(QLatin1Char('/'), 1);
    if (type.startsWith(QLatin1String("x-")))
        type = type.mid(2);
    return QStringLiteral("clipboard.") + (type.isEmpty() ? QStringLiteral("png") : type);
}

// The loader's reason, told of the clipboard's picture.
QString ForTheClipboard(const QString& detail)
{
    // The prefix is compared in its translated form, so it is swapped only where the loader's
    // message starts with the same words: "the file is damaged" turns into "the clipboard's
    // picture is damaged", and other text passes unchanged.
    const QString file = QCoreApplication::translate("ClipboardCommands", "the file ");
    if (detail.startsWith(file))
        return QCoreApplication::translate("ClipboardCommands", "the clipboard's picture ") +
               detail.mid(file.size());
    return detail;
}

} // namespace

QString ChooseClipboardFormat(const QStringList& offered, const QList<QByteArray>& readable)
{
    if (offered.contains(QStringLiteral("image/png")))
        return QStringLiteral("image/png");
    // Past PNG, the order of the offer decides: of text/html, image/bmp and image/jpeg the BMP is
    // taken if `readable` lists it, even when JPEG is listed too.
    for (const QString& f : offered)
        if (f.startsWith(QLatin1String("image/")) && readable.contains(f.toLatin1()))
            return f;
    return {};
}

namespace {

ClipboardPicture Decode(const QByteArray& bytes, const QString& mimeType, const std::atomic<bool>* cancel,
                        KeyedRows::Image image)
{
    if (bytes.isEmpty())
        return {{}, QCoreApplication::translate("ClipboardCommands", "the clipboard holds no picture"), {}};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // An invalid size means only that the reader could not tell it: such a picture goes on to the
    // loader, and the result is measured again below.
    if (const QSize size = reader.size(); size.isValid() && !Fits(size.width(), size.height()))
        return {{}, TooLarge(size.width(), size.height()), {}};
    // Paste is as strict as open: a short or damaged picture, which Qt's
    // readers would fill out with grey, is refused for its true reason. The
    // piece is split into image and mask from the rows as they come.
    KeyedRows rows(image);
    QImage picture;
    try {
        picture = tk::LoadPictureBytesKeepingAlpha(
            bytes, NameFor(mimeType), [&](int w, int h) { rows.Sides(w, h); },
            [&](int y, const std::uint32_t* row, int w) {
                // Asked before each row is split, so a cancelled decode stops at the next row.
                // DecodeCancelled is no PictureLoadError: the handler below lets it through to the
                // caller, as it does the std::bad_alloc that Sides may raise.
                if (cancel && cancel->load())
                    throw DecodeCancelled();
                rows.Row(y, row, w);
            });
    } catch (const tk::PictureLoadError& e) {
        return {{}, ForTheClipboard(e.detail()), {}};
    }
    if (!Fits(picture.width(), picture.height())) // for headers that gave no size
        return {{}, TooLarge(picture.width(), picture.height()), {}};
    // Take needs a statement of its own before the return: InPicture builds the piece in this
    // picture's memory, and the braces below, evaluated left to right, would have moved the
    // picture away first. Where Take gives no piece, the picture is still here to be returned.
    tk::KeyedPicture piece = rows.Take(picture);
    return {std::move(picture), {}, std::move(piece)};
}

} // namespace

ClipboardPicture DecodeClipboardPicture(const QByteArray& bytes, const QString& mimeType,
                                        const std::atomic<bool>* cancel)
{
    return Decode(bytes, mimeType, cancel, KeyedRows::Image::OwnMemory);
}

ClipboardPicture DecodeClipboardPiece(const QByteArray& bytes, const QString& mimeType,
                                      const std::atomic<bool>* cancel)
{
    return Decode(bytes, mimeType, cancel, KeyedRows::Image::InPicture);
}

ClipboardPicture ReadClipboardPicture()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return {{}, QCoreApplication::translate("ClipboardCommands", "the clipboard holds no picture"), {}};
    const QStringList offered = data->formats();
    const QString format = ChooseClipboardFormat(offered, QImageReader::supportedMimeTypes());
    if (!format.isEmpty())
        return DecodeClipboardPicture(data->data(format), format);
    // A picture handed over inside this program without an encoding.
    if (offered.contains(QStringLiteral("application/x-qt-image"))) {
        // No rows come from the loader on this path, so the result carries the picture alone and
        // its piece stays null.
        QImage picture = qvariant_cast<QImage>(data->imageData());
        if (picture.isNull())
            return {{}, QCoreApplication::translate("ClipboardCommands", "the clipboard holds no picture"), {}};
        if (!Fits(picture.width(), picture.height()))
            return {{}, TooLarge(picture.width(), picture.height()), {}};
        return {std::move(picture), {}, {}};
    }
    return {{}, QCoreApplication::translate("ClipboardCommands", "the clipboard holds no picture"), {}};
}
