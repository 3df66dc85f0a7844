// SPDX-License-Identifier: MIT
#include "loader/internal/pictureformat.h"

namespace tk::load {

// Ties together the names a picture format goes by: the MIME type the database reports, the Kind
// the loader works with, the name of Qt's reader and the name shown in messages. DetectKind first
// asks UnreadFormatName whether the contents belong to a format that is recognised but not read,
// and only then maps MIME names to a Kind here. The functions keep no state beyond constant
// tables, and an unknown name or signature gives an empty result, not a refusal.
std::optional<Kind> KindOfMimeType(const QString& mimeName)
{
    struct Named {
        const char* mime;
        Kind kind;
    };
    // Names are compared exactly, so an alias of a listed type is not found. Several types may
    // share a Kind, as the four Netpbm ones do.
    static const Named kKinds[] = {
        {"image/bmp", Kind::Bmp},
        {"image/gif", Kind::Gif},
        {"image/vnd.microsoft.icon", Kind::Ico},
        {"image/x-win-bitmap", Kind::Ico}, // cursors
        {"image/jpeg", Kind::Jpeg},
        {"image/png", Kind::Png},
        {"image/x-portable-anymap", Kind::Pnm},
        {"image/x-portable-bitmap", Kind::Pnm},
        {"image/x-portable-graymap", Kind::Pnm},
        {"image/x-portable-pixmap", Kind::Pnm},
        {"image/x-xbitmap", Kind::Xbm},
        {"image/x-xpixmap", Kind::Xpm},
        {"image/tiff", Kind::Tiff},
        {"image/webp", Kind::WebP},
        {"image/x-tga", Kind::Tga},
    };
    for (const Named& n : kKinds)
        if (mimeName == QLatin1String(n.mime))
            return n.kind;
    return std::nullopt;
}

QByteArray QtFormat(Kind kind)
{
    switch (kind) {
    case Kind::Bmp: return "bmp";
    case Kind::Gif: return "gif";
    case Kind::Ico: return "ico";
    case Kind::Jpeg: return "jpeg";
    case Kind::Png: return "png";
    case Kind::Pnm: return "ppm";
    case Kind::Xbm: return "xbm";
    case Kind::Xpm: return "xpm";
    case Kind::Tiff: return "tiff";
    case Kind::WebP: return "webp";
    case Kind::Tga: return "tga";
    }
    // Reached only by a value outside the enumerators, as the switch covers each of them.
    return QByteArray();
}

QString FormatName(const QByteArray& format)
{
    return QString::fromLatin1(format).toUpper();
}

QString UnreadFormatName(const QByteArray& head)
{
    struct Magic {
        qsizetype at;
        QByteArray bytes;
        const char* name;
    };
    // Signatures that hold zero bytes need their length spelled out: without it, one that starts
    // with \0 would become an empty array and match every file.
    static const Magic kMagic[] = {
        {0, QByteArray("%PDF-"), "PDF"},
        {0, QByteArray("%!PS"), "PostScript"},
        {0, QByteArray("\xC5\xD0\xD3\xC6", 4), "PostScript"},
        {0, QByteArray("8BPS"), "PSD"},
        {0, QByteArray("icns"), "ICNS"},
        {0, QByteArray("\x76\x2F\x31\x01", 4), "OpenEXR"},
        {0, QByteArray("DDS "), "DDS"},
        {0, QByteArray("qoif"), "QOI"},
        {0, QByteArray("\xABKTX", 4), "KTX"},
        {0, QByteArray("#?RADIANCE"), "Radiance HDR"},
        {0, QByteArray("#?RGBE"), "Radiance HDR"},
        {0, QByteArray("gimp xcf"), "XCF"},
        {0, QByteArray("P7\n"), "PAM"},
        {0, QByteArray("\xFF\x0A", 2), "JPEG XL"},
        {0, QByteArray("\0\0\0\x0CJXL \r\n\x87\n", 12), "JPEG XL"},
        {0, QByteArray("\0\0\0\x0CjP  \r\n\x87\n", 12), "JPEG 2000"},
        {0, QByteArray("\xFF\x4F\xFF\x51", 4), "JPEG 2000"},
        {8, QByteArray("avif"), "AVIF"},
        {8, QByteArray("avis"), "AVIF"},
        {8, QByteArray("heic"), "HEIF"},
        {8, QByteArray("heix"), "HEIF"},
        {8, QByteArray("hevc"), "HEIF"},
        {8, QByteArray("mif1"), "HEIF"},
        {8, QByteArray("msf1"), "HEIF"},
    };
    for (const Magic& m : kMagic) {
        // The entries at offset 8 are brands, which count only after "ftyp" at offset 4:
        // "ftypavif" there gives AVIF, while "avif" alone at offset 8 does not.
        if (m.at == 8 && head.mid(4, 4) != "ftyp")
            continue;
        // Near the end of a short head, mid() returns fewer bytes, which then simply do not match.
        if (head.mid(m.at, m.bytes.size()) == m.bytes)
            return QString::fromLatin1(m.name);
    }
    // SVG is XML: after an optional byte-order mark, white space, an XML
    // declaration, comments or a doctype, the root element is <svg.
    QByteArray text = head.left(4096);
    // The mark has to go before trimming, since it is not white space and would shield any that
    // follows it.
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.mid(3);
    text = text.trimmed();
    // The start must look like XML and "<svg" must appear within the first 4096 bytes, so a root
    // element after a longer preamble is not recognised.
    if ((text.startsWith("<?xml") || text.startsWith("<!") || text.startsWith("<svg")) && text.contains("<svg"))
        return QStringLiteral("SVG");
    return QString();
}

} // namespace tk::load
