// SPDX-License-Identifier: MIT
#include "editor/mask/softexport.h"

#include "maskbuild/exportimages.h"
#include "toolkit/rowbands.h"

#include <algorithm>
#include <cstdint>
#include <new>

using namespace ModBitmap;

// Carries the soft edges of the shared export into a picture whose alpha is only on or off. The
// export is made afresh from `source`, then compared pixel by pixel with what the panels hold now;
// where both still agree its pixel is copied, elsewhere the caller's pixel stays. The row bands
// write separate rows of one buffer and only read the other images.
QImage WithSoftEdges(const QImage& withAlpha, const QImage& image, const tk::StdPicture& source,
                     const KeyRule& rule)
{
    const KeyRule r = rule.Held();
    // Soft edges need a distance above the tolerance: 40 against 40 returns the picture unchanged,
    // 41 goes on.
    if (r.edges != Edges::Soft || r.edgeDistance <= r.tolerance || source.IsEmpty() || withAlpha.isNull())
        return withAlpha;
    QImage soft;
    try {
        // The export the command line writes for the picture as read.
        soft = ExportImage(source, r, ExportKind::Transparent).image.convertToFormat(QImage::Format_ARGB32);
    } catch (const std::bad_alloc&) {
        return withAlpha;
    }
    const QImage src = source.image().convertToFormat(QImage::Format_RGB32);
    const QImage cut = image.convertToFormat(QImage::Format_RGB32);
    QImage out = withAlpha.convertToFormat(QImage::Format_ARGB32);
    if (soft.isNull() || src.isNull() || cut.isNull() || out.isNull())
        return withAlpha;
    const int w = std::min({out.width(), cut.width(), soft.width()});
    const int h = std::min({out.height(), cut.height(), soft.height()});
    uchar* bits = out.bits(); // detached here, once, not from the bands' threads
    const qsizetype bpl = out.bytesPerLine();
    tk::ForEachRowBand(h, w, [&](int top, int end) {
        for (int y = top; y < end; ++y) {
            const auto* s = reinterpret_cast<const std::uint32_t*>(src.constScanLine(y));
            const auto* c = reinterpret_cast<const std::uint32_t*>(cut.constScanLine(y));
            const auto* f = reinterpret_cast<const std::uint32_t*>(soft.constScanLine(y));
            auto* o = reinterpret_cast<std::uint32_t*>(bits + y * bpl);
            for (int x = 0; x < w; ++x) {
                const std::uint32_t softAlpha = f[x] >> 24, alpha = o[x] >> 24;
                // A soft pixel still showing the picture as read, and a
                // transparent one of both: the shared export's pixel.
                const bool asRead = alpha == 0xFFu && ((c[x] ^ s[x]) & 0x00FFFFFFu) == 0;
                // An export pixel 0x603A5FCD has alpha 0x60, so it replaces an opaque 0xFF3A5FCD
                // but not a repainted colour. A pixel since made transparent stays so, because
                // there only an export alpha of 0 is copied.
                if ((softAlpha != 0 && softAlpha != 0xFFu && asRead) || (softAlpha == 0 && alpha == 0))
                    o[x] = f[x];
            }
        }
    });
    return out;
}
