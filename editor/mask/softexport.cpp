// SPDX-License-Identifier: MIT
#include "editor/mask/softexport.h"

#include "maskbuild/classify.h"
#include "maskbuild/softedge.h"

#include <algorithm>
#include <cstdint>

using namespace ModBitmap;

QImage WithSoftEdges(const QImage& withAlpha, const QImage& image, const tk::StdPicture& source,
                     const KeyRule& rule)
{
    const KeyRule r = rule.Held();
    if (r.edges != Edges::Soft || r.edgeDistance <= r.tolerance || source.IsEmpty() || withAlpha.isNull())
        return withAlpha;
    const KeyClasses classes = Classify(source, r);
    if (classes.IsNull() || classes.Counts().soft == 0)
        return withAlpha;
    const QImage soft = SoftCutOut(source, classes, r.key);
    const QImage cut = image.convertToFormat(QImage::Format_RGB32);
    QImage out = withAlpha.convertToFormat(QImage::Format_ARGB32);
    if (soft.isNull() || cut.isNull() || out.isNull())
        return withAlpha;
    const QImage& src = source.image();
    const int w = std::min({out.width(), cut.width(), classes.Width()});
    const int h = std::min({out.height(), cut.height(), classes.Height()});
    for (int y = 0; y < h; ++y) {
        const PixelClass* cls = classes.Row(y);
        const auto* s = reinterpret_cast<const std::uint32_t*>(src.constScanLine(y));
        const auto* c = reinterpret_cast<const std::uint32_t*>(cut.constScanLine(y));
        const auto* f = reinterpret_cast<const std::uint32_t*>(soft.constScanLine(y));
        auto* o = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (cls[x] == PixelClass::Soft && (o[x] >> 24) == 0xFFu && ((c[x] ^ s[x]) & 0x00FFFFFFu) == 0)
                o[x] = f[x];
            // The key's own colour under alpha 0, as the soft cut-out has it.
            else if (cls[x] == PixelClass::Key && (o[x] >> 24) == 0)
                o[x] = f[x];
        }
    }
    return out;
}
