// SPDX-License-Identifier: MIT
#include "maskbuild/exportimages.h"

#include "maskbuild/classify.h"
#include "maskbuild/keyedrasters.h"
#include "maskbuild/softedge.h"
#include "toolkit/keyalpha.h"

#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>

namespace ModBitmap {

namespace {

constexpr std::uint32_t kStoredWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kStoredBlack = 0xFF000000u;

// An image already in RGB32 is returned as a shared QImage, without copying its pixels.
QImage AsRgb32(const QImage& img)
{
    return img.format() == QImage::Format_RGB32 ? img : img.convertToFormat(QImage::Format_RGB32);
}

// White ANDed with the mask, XORed with the image: the picture drawn on
// white through its mask.
QImage CompositeOnWhite(const QImage& imageIn, const QImage& maskIn)
{
    const QImage image = AsRgb32(imageIn), mask = AsRgb32(maskIn);
    QImage out(image.size(), QImage::Format_RGB32);
    if (mask.size() != image.size())
        throw std::invalid_argument("the mask and the image differ in size");
    if (out.isNull())
        throw std::bad_alloc();
    const int w = out.width();
    for (int y = 0; y < out.height(); ++y) {
        const auto* img = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        const auto* msk = reinterpret_cast<const std::uint32_t*>(mask.constScanLine(y));
        auto* o = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        // Mask FFFFFFFF over image FF000000 gives 00FFFFFF, and mask FF000000 over image FF123456
        // gives 00123456. The XOR clears the alpha byte in both, so the OR has to set it again.
        for (int x = 0; x < w; ++x)
            o[x] = ((kStoredWhite & msk[x]) ^ img[x]) | kStoredBlack;
    }
    return out;
}

// Turns a null image into the exception that callers of ExportImage expect, so a failed conversion
// is not exported as an empty picture.
QImage Checked(QImage image)
{
    if (image.isNull())
        throw std::bad_alloc();
    return image;
}

} // namespace

QImage ExportImage(const QImage& image, const QImage& mask, ExportKind kind)
{
    switch (kind) {
    case ExportKind::Composite: return CompositeOnWhite(image, mask);
    case ExportKind::Transparent: return Checked(tk::WithMaskAsAlpha(CompositeOnWhite(image, mask), mask));
    case ExportKind::Mask: return Checked(tk::MonoMask(mask));
    case ExportKind::CutOut: return image;
    }
    // Reached only with a value that is none of the enumerators.
    return {};
}

Exported ExportImage(const tk::StdPicture& picture, const KeyRule& ruleIn, ExportKind kind)
{
    if (picture.IsEmpty())
        return {};
    const KeyRule rule = ruleIn.Held();
    // Soft edges need the class of each pixel, not just the two rasters. This test must come
    // before the next one, which would also take Transparent.
    if (kind == ExportKind::Transparent && rule.edges == Edges::Soft) {
        const KeyClasses classes = Classify(picture, rule);
        if (classes.IsNull())
            throw std::bad_alloc();
        return {Checked(SoftCutOut(picture, classes, rule.key)), classes.Counts()};
    }
    // The two kinds that are one raster of the rule are made straight
    // from the picture: no panel made only to be copied from.
    if (kind == ExportKind::Transparent || kind == ExportKind::CutOut) {
        KeyedImage one = MakeKeyedImage(
            picture, rule, kind == ExportKind::Transparent ? KeyedImageKind::WithAlpha : KeyedImageKind::CutOut);
        // The picture is known not to be empty by now, so a null image is taken as memory running
        // short.
        if (one.image.isNull())
            throw std::bad_alloc();
        return {std::move(one.image), one.counts};
    }
    // Only Composite and Mask get this far. Composite needs both rasters and Mask needs the
    // second.
    const KeyedRasters r = MakeKeyedRasters(picture, rule);
    if (r.IsNull())
        throw std::bad_alloc();
    return {ExportImage(r.image, r.mask, kind), r.counts};
}

} // namespace ModBitmap
