// SPDX-License-Identifier: MIT
#include "loader/internal/formatdetection.h"

#include "loader/internal/pictureheaders.h"
#include "loader/internal/refusal.h"
#include "loader/internal/tgadecoder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>

#include <optional>

namespace tk::load {

using Reason = PictureLoadError::Reason;

namespace {

[[noreturn]] void RefuseUnsupported(const QString& name)
{
    Refuse(Reason::Unsupported, QCoreApplication::translate("Loader", "%1 pictures are not supported").arg(name));
}

// "image/vnd.wap.wbmp" -> "WBMP": the format's usual suffix, else the part
// after the slash.
QString MimeFormatName(const QMimeType& type)
{
    const QString suffix = type.preferredSuffix();
    if (!suffix.isEmpty())
        return suffix.toUpper();
    return type.name().section(u'/', 1).toUpper();
}

bool IsPicture(const QMimeType& type)
{
    return type.name().startsWith(QLatin1String("image/"));
}

// Icons and cursors begin with 0, 1 or 2, and a count: so do many TGA files
// (no image ID, no colour map, true colour), whose count is then zero. The
// MIME database's signatures cannot tell them apart; the count can.
std::optional<Kind> IconOrTga(const QByteArray& head)
{
    if (LooksLikeIcon(head))
        return Kind::Ico;
    if (LooksLikeTga(head))
        return Kind::Tga;
    return std::nullopt;
}

// What the contents say, as the database's signatures and our own header
// readers see them.
std::optional<Kind> KindByContent(const QByteArray& head)
{
    const QMimeType type = QMimeDatabase().mimeTypeForData(head);
    if (const std::optional<Kind> kind = KindOfMimeType(type.name())) {
        if (*kind == Kind::Ico || *kind == Kind::Tga)
            return IconOrTga(head);
        return kind;
    }
    if (IsPicture(type))
        RefuseUnsupported(MimeFormatName(type));
    // The database wants white space after a Netpbm magic number, and knows
    // XBM by its name only; their readers take what their headers say.
    if (PnmDeclaredSides(head))
        return Kind::Pnm;
    if (XbmDeclaredSides(head))
        return Kind::Xbm;
    return std::nullopt;
}

// What the name says, when the contents said nothing: only a TGA is taken
// at its name's word, as it has no signature of its own; a name of another
// format on contents without its signature does not make a picture.
std::optional<Kind> KindByName(const QString& path)
{
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(QFileInfo(path).fileName());
    for (const QMimeType& type : types) {
        const std::optional<Kind> kind = KindOfMimeType(type.name());
        if (kind == Kind::Tga)
            return kind;
        if (!kind && IsPicture(type))
            RefuseUnsupported(MimeFormatName(type));
    }
    return std::nullopt;
}

} // namespace

bool LooksLikeIcon(const QByteArray& head)
{
    if (head.size() < 6 + 16)
        return false;
    const auto byte = [&](int at) { return std::uint32_t(std::uint8_t(head[at])); };
    const std::uint32_t reserved = byte(0) | (byte(1) << 8), type = byte(2) | (byte(3) << 8);
    const std::uint32_t count = byte(4) | (byte(5) << 8);
    return reserved == 0 && (type == 1 || type == 2) && count > 0;
}

Kind DetectKind(const QString& path, const QByteArray& head)
{
    if (const QString unread = UnreadFormatName(head); !unread.isEmpty())
        RefuseUnsupported(unread);
    if (const std::optional<Kind> kind = KindByContent(head))
        return *kind;
    if (const std::optional<Kind> kind = KindByName(path))
        return *kind;
    Refuse(Reason::NotAPicture, QCoreApplication::translate("Loader", "the file does not hold a picture"));
}

} // namespace tk::load
