// SPDX-License-Identifier: MIT
#include "loader/loadpicture.h"

#include "loader/internal/bmprle.h"
#include "loader/internal/completeness.h"
#include "loader/internal/formatdetection.h"
#include "loader/internal/icondecoder.h"
#include "loader/internal/overwhite.h"
#include "loader/internal/pictureformat.h"
#include "loader/internal/pictureheaders.h"
#include "loader/internal/pixelbuffer.h"
#include "loader/internal/pngdecoder.h"
#include "loader/internal/pnmdecoder.h"
#include "loader/internal/qtreader.h"
#include "loader/internal/refusal.h"
#include "loader/internal/sourcefile.h"
#include "loader/internal/straightalpha.h"
#include "loader/internal/tgadecoder.h"
#include "toolkit/filename.h"
#include "toolkit/limits.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>

#include <new>
#include <optional>

namespace tk {

namespace {

using namespace load;
using Reason = PictureLoadError::Reason;

QString ComposeMessage(const QString& path, const QString& detail)
{
    QString name = QFileInfo(path).fileName();
    if (name.isEmpty())
        name = path;
    return QCoreApplication::translate("Loader", "Cannot open \u201C%1\u201D: %2.")
        .arg(DisplayFileName(name), detail);
}

// 64 Mi pixels at up to 8 bytes a pixel (16-bit channels), in megabytes.
constexpr int kAllocationLimitMB = int(kMaxPixels * 8 / (1024 * 1024));

// The size the file declares: by our own reading of its header where we
// have one, else by Qt's reader.
std::optional<Sides> DeclaredOrReported(Kind kind, QIODevice& dev, const QByteArray& format)
{
    if (std::optional<Sides> sides = DeclaredSides(kind, dev))
        return sides;
    // Qt's JPEG reader searches the whole file for a frame header, which
    // for a huge file of junk takes minutes; the structure walk refuses it.
    // A TGA is read by our own decoder only.
    if (kind == Kind::Jpeg || kind == Kind::Tga)
        return std::nullopt;
    dev.seek(0);
    QImageReader reader(&dev, format);
    if (const QSize size = reader.size(); size.isValid())
        return Sides{size.width(), size.height()};
    return std::nullopt;
}

void RefuseStructure(const Structure& s, Kind kind, const QByteArray& format)
{
    if (s.ending == Ending::Complete || (s.ending == Ending::LacksEndMarker && kind == Kind::Jpeg))
        return;
    const QString why = s.why.isEmpty() ? QCoreApplication::translate("Loader", "ends early") : s.why;
    Refuse(
        Reason::Damaged,
        QCoreApplication::translate("Loader", "the file is damaged: its %1 data %2").arg(FormatName(format), why));
}

// Qt's picture of any format as opaque RGB32 over white: in place when it
// has 32-bit pixels, else row by row into a picture of its own.
QImage OverWhite(QImage image)
{
    const Sides size{image.width(), image.height()};
    const QImage::Format f = image.format();
    const bool inPlace =
        f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
    if (inPlace) {
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
            ImageRowOverWhite(image, y, row);
        }
        image.reinterpretAsFormat(QImage::Format_RGB32);
        return image;
    }
    QImage out = AllocateRgb32(size);
    for (int y = 0; y < image.height(); ++y)
        ImageRowOverWhite(image, y, reinterpret_cast<std::uint32_t*>(out.scanLine(y)));
    return out;
}

// Qt's picture of any format as ARGB32 with its alpha kept, row by row into
// a picture of its own.
QImage Straight(const QImage& image)
{
    QImage out = Labelled(AllocateRgb32({image.width(), image.height()}), AlphaRule::Kept);
    auto* pixels = reinterpret_cast<std::uint32_t*>(out.bits());
    for (int y = 0; y < image.height(); ++y)
        ImageRowStraight(image, y, pixels + std::size_t(y) * std::size_t(image.width()));
    return out;
}

// Qt's picture as the rule for alpha says.
QImage Finished(QImage image, AlphaRule alpha)
{
    return alpha == AlphaRule::Kept ? Straight(image) : OverWhite(std::move(image));
}

// The decoded picture's rows handed on, after decoding.
QImage Handed(QImage image, const RowSink& sink)
{
    if (sink) {
        sink.Sides(image.width(), image.height());
        for (int y = 0; y < image.height(); ++y)
            sink(y, reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)), image.width());
    }
    return image;
}

// An icon or cursor opens as its largest entry.
QImage DecodeLargestIcon(QIODevice& dev)
{
    const std::optional<IconPlace> largest = LargestIcon(IconPlaces(dev));
    if (!largest)
        Refuse(Reason::Damaged,
               QCoreApplication::translate("Loader",
                                           "the file is damaged: its icon directory names no readable picture"));
    return DecodeIconEntry(dev, *largest).image;
}

QImage Decode(Kind kind, const QByteArray& format, QIODevice& dev, Ending ending, const RowSink& sink)
{
    switch (kind) {
    case Kind::Png: {
        PngDecoder png(dev);
        RefuseIfTooLarge(png.Size());
        return png.Decode(sink);
    }
    case Kind::Pnm: return DecodePnm(dev, sink);
    case Kind::Ico: return Handed(Finished(DecodeLargestIcon(dev), sink.alpha), sink);
    case Kind::Tga: return DecodeTga(dev, sink);
    case Kind::Bmp:
        if (IsRunLengthBmp(dev))
            return DecodeRunLengthBmp(dev, sink);
        break;
    default: break;
    }
    QImage image = Finished(
        ReadWithQt(dev, kind, format, ending == Ending::LacksEndMarker ? EndMarker::Missing : EndMarker::Present),
        sink.alpha);
    RefuseIfTooLarge({image.width(), image.height()}); // for headers that gave no size
    return Handed(std::move(image), sink);
}

// The checks and the decoding, over a file or a block of memory; `name`
// tells TGA by its extension.
QImage LoadFrom(QIODevice& dev, qint64 bytes, const QString& name, const RowSink& sink, std::optional<Sides>& size)
{
    if (bytes == 0)
        Refuse(Reason::NotAPicture, QCoreApplication::translate("Loader", "the file is empty"));
    const QByteArray head = HeadOf(dev);
    const Kind kind = DetectKind(name, head);
    const QByteArray format = QtFormat(kind);

    size = DeclaredOrReported(kind, dev, format);
    if (size)
        RefuseIfTooLarge(*size);
    const Structure structure = CheckStructure(kind, dev);
    RefuseStructure(structure, kind, format);

    QImage image = Decode(kind, format, dev, structure.ending, sink);
    size = Sides{image.width(), image.height()};
    return image;
}

StdPicture Load(const QString& path, const RowSink& sink, std::optional<Sides>& size)
{
    SourceFile source(path);
    StdPicture picture(LoadFrom(source.Device(), source.Size(), path, sink, size));
    source.RefuseIfChanged();
    if (picture.IsEmpty())
        RefuseOutOfMemory(*size);
    return picture;
}

QImage LoadBytes(const QByteArray& bytes, const QString& name, const RowSink& sink, std::optional<Sides>& size)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImage picture = LoadFrom(buffer, bytes.size(), name, sink, size);
    if (picture.isNull())
        RefuseOutOfMemory(*size);
    return picture;
}

// Runs `load`, turning its refusals into PictureLoadError for `path`.
template <class F>
auto Refusing(const QString& path, std::optional<Sides>& size, F&& load)
{
    // Before anything reads: some of Qt's readers allocate while detecting.
    QImageReader::setAllocationLimit(kAllocationLimitMB);
    try {
        return load();
    } catch (const Refusal& r) {
        // A reader that ran out of memory does not know the picture's size.
        if (r.reason == Reason::OutOfMemory && size &&
            r.detail == QCoreApplication::translate("Loader", "there is not enough memory to open it")) {
            try {
                RefuseOutOfMemory(*size);
            } catch (const Refusal& sized) {
                throw PictureLoadError(sized.reason, path, sized.detail);
            }
        }
        throw PictureLoadError(r.reason, path, r.detail);
    } catch (const std::bad_alloc&) {
        const QString detail =
            size ? QCoreApplication::translate(
                       "Loader", "there is not enough memory to open it (%1 x %2 pixels need about %3 MB)")
                       .arg(size->width)
                       .arg(size->height)
                       .arg(std::max<qint64>(1, qint64(size->width * size->height * 4 / (1024 * 1024))))
                 : QCoreApplication::translate("Loader", "there is not enough memory to open it");
        throw PictureLoadError(Reason::OutOfMemory, path, detail);
    }
}

} // namespace

PictureLoadError::PictureLoadError(Reason reason, QString path, QString detail)
    : ToolkitError(ComposeMessage(path, detail).toStdString()), reason_(reason), path_(std::move(path)),
      message_(QString::fromStdString(what())), detail_(std::move(detail))
{
}

StdPicture LoadPicture(const QString& path)
{
    return LoadPicture(path, PictureRowObserver());
}

StdPicture LoadPicture(const QString& path, const PictureRowObserver& onRow)
{
    return LoadPicture(path, PictureSizeObserver(), onRow);
}

StdPicture LoadPicture(const QString& path, const PictureSizeObserver& onSize, const PictureRowObserver& onRow)
{
    std::optional<Sides> size;
    return Refusing(path, size, [&] { return Load(path, RowSink{onSize, onRow}, size); });
}

StdPicture LoadPictureBytes(const QByteArray& bytes, const QString& name)
{
    std::optional<Sides> size;
    return Refusing(name, size, [&] {
        StdPicture picture(LoadBytes(bytes, name, RowSink{}, size));
        if (picture.IsEmpty())
            RefuseOutOfMemory(*size);
        return picture;
    });
}

QImage LoadPictureBytesKeepingAlpha(const QByteArray& bytes, const QString& name,
                                    const PictureSizeObserver& onSize, const PictureRowObserver& onRow)
{
    std::optional<Sides> size;
    return Refusing(name, size, [&] {
        return LoadBytes(bytes, name, RowSink{onSize, onRow, AlphaRule::Kept}, size);
    });
}

} // namespace tk
