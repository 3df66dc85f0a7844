// SPDX-License-Identifier: MIT
#include "editor/file/saveexport.h"

#include "editor/panels/panelset.h"
#include "maskbuild/exportimages.h"
#include "toolkit/panel.h"
#include "toolkit/picture.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

using namespace tk;

namespace {

// RGB32 keeps 0xFF in the top byte of every pixel. XORing two such pixels clears it (0xFF ^ 0xFF =
// 0), so the stamp in AsDropped ORs this value back in.
constexpr std::uint32_t kStoredBlack = 0xFF000000u;

struct Format {
    const char* extension;
    const char* writer;
};

// PNG first: it is what a name without a known extension gets.
constexpr Format kPictureFormats[] = {{"png", "png"},  {"bmp", "bmp"},   {"ppm", "ppm"},
                                      {"tif", "tiff"}, {"tiff", "tiff"}, {"webp", "webp"}};
constexpr Format kTransparentFormats[] = {{"png", "png"}};
constexpr Format kMaskFormats[] = {{"png", "png"}, {"pbm", "pbm"}, {"xbm", "xbm"}, {"bmp", "bmp"}};

// The comparison is exact, so `suffix` has to arrive in lower case, as FormatFor passes it. N is
// deduced, which lets each table have its own length.
template <std::size_t N>
const char* Find(const Format (&formats)[N], const QString& suffix)
{
    for (const Format& f : formats)
        if (suffix == QLatin1String(f.extension))
            return f.writer;
    return nullptr;
}

// Copies the overlap of `from` into `to` at the same place.
void CopyOverlap(QImage& to, const QImage& fromIn)
{
    // The memcpy below counts four bytes a pixel, so the source is brought to RGB32 first; `to`
    // must be RGB32 already.
    const QImage from = fromIn.convertToFormat(QImage::Format_RGB32);
    const int w = std::min(to.width(), from.width());
    const int h = std::min(to.height(), from.height());
    // Row by row, since images of different widths have rows of different lengths in memory.
    for (int y = 0; y < h; ++y)
        std::memcpy(to.scanLine(y), from.constScanLine(y), std::size_t(w) * 4);
}

ModBitmap::ExportKind ExportKindOf(ResultKind kind)
{
    switch (kind) {
    case ResultKind::Picture: return ModBitmap::ExportKind::Composite;
    case ResultKind::Transparent: return ModBitmap::ExportKind::Transparent;
    case ResultKind::Mask: return ModBitmap::ExportKind::Mask;
    case ResultKind::CutOut: return ModBitmap::ExportKind::CutOut;
    }
    // Reached only by a value outside the enum. With no default label above, a compiler can warn
    // when a new kind is left out.
    return ModBitmap::ExportKind::Composite;
}

} // namespace

DroppedSources TakeDropped(const PanelSet& w, const SelectionState& s)
{
    DroppedSources d;
    d.width = w.Picture1->ScaleWidth();
    d.height = w.Picture1->ScaleHeight();
    d.image = w.PicImage->Image();
    d.mask = w.PicMask->Image();
    d.selection = s;
    // Without a piece the two piece pictures stay default-made; AsDropped makes the same test and
    // returns before it reads them.
    if (s.Marked != 0 || s.Lifted != 0) {
        d.pieceImage = w.PicScaleImage->Image();
        d.pieceMask = w.PicScaleMask->Image();
    }
    return d;
}

DroppedRasters AsDropped(const PanelSet& w, const SelectionState& s)
{
    return AsDropped(TakeDropped(w, s));
}

DroppedRasters AsDropped(const DroppedSources& d)
{
    const int width = d.width;
    const int height = d.height;
    DroppedRasters r{QImage(width, height, QImage::Format_RGB32), QImage(width, height, QImage::Format_RGB32)};
    // A QImage is null when its memory cannot be had, but also when a side is 0, so an empty
    // Picture1 throws here too.
    if (r.image.isNull() || r.mask.isNull())
        throw std::bad_alloc();
    // The fills must precede the copies, because they are what remains beyond the panels: with
    // Picture1 300 wide and a panel 200 wide, columns 200 to 299 stay black in the image and white
    // in the mask.
    r.image.fill(QColor(Qt::black));
    r.mask.fill(QColor(Qt::white));
    CopyOverlap(r.image, d.image.image());
    CopyOverlap(r.mask, d.mask.image());

    const SelectionState& s = d.selection;
    if (s.Marked == 0 && s.Lifted == 0)
        return r;
    // The stamp of a drop, pixel for pixel: the image ANDed with the piece's
    // mask and XORed with its image, the mask ANDed with the piece's mask.
    const QImage& pieceImage = d.pieceImage.image();
    const QImage& pieceMask = d.pieceMask.image();
    // Only the corner comes from the selection. The size is the smaller of the two piece pictures,
    // so that `px` stays within a row of both.
    const QRect piece(s.X1, s.Y1, std::min(pieceImage.width(), pieceMask.width()),
                      std::min(pieceImage.height(), pieceMask.height()));
    // A piece may hang over the edge: 20 wide at X1 = -5, it is stamped on columns 0 to 14 from
    // its own columns 5 to 19. With no overlap the rectangle is empty and the loops do not run.
    const QRect inside = piece & QRect(0, 0, width, height);
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        auto* img = reinterpret_cast<std::uint32_t*>(r.image.scanLine(y));
        auto* msk = reinterpret_cast<std::uint32_t*>(r.mask.scanLine(y));
        const auto* pi = reinterpret_cast<const std::uint32_t*>(pieceImage.constScanLine(y - piece.y()));
        const auto* pm = reinterpret_cast<const std::uint32_t*>(pieceMask.constScanLine(y - piece.y()));
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const int px = x - piece.x();
            // Under a black piece mask the piece wins: (FF112233 & FF000000) ^ FF445566 =
            // 00445566, and the OR makes it FF445566. Under a white mask and a black piece pixel
            // the picture's own colour stays.
            img[x] = ((img[x] & pm[px]) ^ pi[px]) | kStoredBlack;
            msk[x] = msk[x] & pm[px];
        }
    }
    return r;
}

QImage ResultImage(const DroppedRasters& r, ResultKind kind)
{
    return ModBitmap::ExportImage(r.image, r.mask, ExportKindOf(kind));
}

const char* FormatFor(const QString& path, ResultKind kind)
{
    // suffix() is the part after the last dot, so "a.b.PNG" gives "png". A name without a dot
    // gives an empty suffix, which no table holds.
    const QString suffix = QFileInfo(path).suffix().toLower();
    switch (kind) {
    case ResultKind::Picture:
    case ResultKind::CutOut: return Find(kPictureFormats, suffix);
    case ResultKind::Transparent: return Find(kTransparentFormats, suffix);
    case ResultKind::Mask: return Find(kMaskFormats, suffix);
    }
    return nullptr;
}

QString WithKnownExtension(const QString& path, ResultKind kind)
{
    // The ending is added, not swapped: "photo.gif" becomes "photo.gif.png". Since each table
    // offers png, FormatFor then finds a writer for the result.
    return FormatFor(path, kind) ? path : path + QStringLiteral(".png");
}
