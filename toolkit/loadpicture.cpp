#include "toolkit/loadpicture.h"

#include "toolkit/internal/completeness.h"
#include "toolkit/internal/pictureformat.h"
#include "toolkit/internal/pictureheaders.h"
#include "toolkit/limits.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace tk {

namespace {

using namespace load;

QString ComposeMessage(const QString& path, const QString& detail)
{
    QString name = QFileInfo(path).fileName();
    if (name.isEmpty())
        name = path;
    return QStringLiteral("Cannot open \u201C%1\u201D: %2.").arg(name, detail);
}

// --- the steps of loading -------------------------------------------------

using Reason = PictureLoadError::Reason;

[[noreturn]] void Refuse(Reason reason, const QString& path, const QString& detail)
{
    throw PictureLoadError(reason, path, detail);
}

void OpenOrRefuse(QFile& file)
{
    const QFileInfo info(file.fileName());
    if (!info.exists())
        Refuse(Reason::Unreadable, file.fileName(), QStringLiteral("the file does not exist"));
    if (info.isDir())
        Refuse(Reason::Unreadable, file.fileName(), QStringLiteral("it is a folder, not a file"));
    // Devices and pipes could block or never end.
    if (!info.isFile())
        Refuse(Reason::Unreadable, file.fileName(), QStringLiteral("it is not a regular file"));
    if (!file.open(QIODevice::ReadOnly))
        Refuse(Reason::Unreadable, file.fileName(),
               QStringLiteral("the file cannot be read (%1)").arg(file.errorString()));
}

void RefuseIfTooLarge(const Sides& size, const QString& path)
{
    if (size.width <= kMaxSide && size.height <= kMaxSide && size.width * size.height <= kMaxPixels)
        return;
    Refuse(Reason::TooLarge, path,
           QStringLiteral("the picture is %1 x %2 pixels; at most %3 pixels a side and %4 pixels in all can be opened")
               .arg(size.width)
               .arg(size.height)
               .arg(kMaxSide)
               .arg(kMaxPixels));
}

// Alpha over white, per channel on premultiplied values: c + (255 - a).
// A fully transparent pixel becomes exactly white; opaque ones keep their
// colour.
QImage OverWhite(QImage image)
{
    if (!image.hasAlphaChannel()) {
        image.convertTo(QImage::Format_RGB32);
        return image;
    }
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::uint32_t px = row[x];
            const std::uint32_t rest = 255 - (px >> 24);
            const std::uint32_t r = std::min<std::uint32_t>(255, ((px >> 16) & 0xFF) + rest);
            const std::uint32_t g = std::min<std::uint32_t>(255, ((px >> 8) & 0xFF) + rest);
            const std::uint32_t b = std::min<std::uint32_t>(255, (px & 0xFF) + rest);
            row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

// 64 Mi pixels at up to 8 bytes a pixel (16-bit channels), in megabytes.
constexpr int kAllocationLimitMB = int(kMaxPixels * 8 / (1024 * 1024));

} // namespace

PictureLoadError::PictureLoadError(Reason reason, QString path, QString detail)
    : ToolkitError(ComposeMessage(path, detail).toStdString()),
      reason_(reason),
      path_(std::move(path)),
      message_(QString::fromStdString(what()))
{
}

StdPicture LoadPicture(const QString& path)
{
    QFile file(path);
    OpenOrRefuse(file);
    if (file.size() == 0)
        Refuse(Reason::NotAPicture, path, QStringLiteral("the file is empty"));

    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    // Detection only peeks at the first bytes; nothing past it runs before
    // the format is known to be one we accept (Qt 6.4's ICNS reader can
    // crash on a damaged file).
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty()) {
        // Qt's XBM reader does not even name a file whose size it will not
        // allocate: say so rather than that there is no picture.
        QFile text(path);
        if (text.open(QIODevice::ReadOnly))
            if (const std::optional<Sides> sides = XbmDeclaredSides(HeadOf(text)))
                RefuseIfTooLarge(*sides, path);
        Refuse(Reason::NotAPicture, path, QStringLiteral("the file does not hold a picture"));
    }
    const std::optional<Kind> kind = AllowedKind(format);
    if (!kind)
        Refuse(Reason::Unsupported, path,
               QStringLiteral("pictures in the %1 format are not supported").arg(FormatName(format)));

    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        Refuse(Reason::Unreadable, path, QStringLiteral("the file cannot be read (%1)").arg(probe.errorString()));
    if (const QSize size = reader.size(); size.isValid())
        RefuseIfTooLarge({size.width(), size.height()}, path);
    if (const std::optional<Sides> sides = DeclaredSides(*kind, probe))
        RefuseIfTooLarge(*sides, path);
    if (!ReachesItsEnd(*kind, probe))
        Refuse(Reason::Damaged, path,
               QStringLiteral("the file is damaged: its %1 data ends early").arg(FormatName(format)));
    probe.close();

    QImageReader::setAllocationLimit(kAllocationLimitMB);
    QImage image = reader.read(); // the first frame of an animation
    if (image.isNull()) {
        if (reader.error() == QImageReader::DeviceError)
            Refuse(Reason::Unreadable, path, QStringLiteral("the file cannot be read (%1)").arg(reader.errorString()));
        Refuse(Reason::Damaged, path,
               QStringLiteral("the file is damaged: its %1 data cannot be decoded").arg(FormatName(format)));
    }
    RefuseIfTooLarge({image.width(), image.height()}, path); // for headers that gave no size
    return StdPicture(OverWhite(std::move(image)));
}

} // namespace tk
