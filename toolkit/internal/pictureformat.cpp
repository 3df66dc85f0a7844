/*
 * Sorts image format names into the decoder kinds that may be loaded, and spells such names in
 * capitals for display.
 */
#include "toolkit/internal/pictureformat.h"

namespace tk::load {

// The match is exact and case-sensitive: "PNG" or an empty name yields nullopt, so callers must
// pass lower case.
std::optional<Kind> AllowedKind(const QByteArray& format)
{
    if (format == "bmp")
        return Kind::Bmp;
    if (format == "gif")
        return Kind::Gif;
    if (format == "ico" || format == "cur")
        return Kind::Ico;
    if (format == "jpeg" || format == "jpg")
        return Kind::Jpeg;
    if (format == "png")
        return Kind::Png;
    if (format == "pbm" || format == "pgm" || format == "ppm")
        return Kind::Pnm;
    if (format == "xbm")
        return Kind::Xbm;
    if (format == "xpm")
        return Kind::Xpm;
    if (format == "tif" || format == "tiff")
        return Kind::Tiff;
    if (format == "webp")
        return Kind::WebP;
    return std::nullopt;
}

QString FormatName(const QByteArray& format)
{
    // Aliases stay distinct: "jpg" gives "JPG", not "JPEG".
    return QString::fromLatin1(format).toUpper();
}

} // namespace tk::load
