// SPDX-License-Identifier: MIT
#include "app/streamedexport.h"

#include "loader/loadpicture.h"
#include "maskbuild/classify.h"
#include "maskbuild/iconrows.h"
#include "maskbuild/keyedrasters.h"
#include "maskbuild/picturememory.h"
#include "maskbuild/softedge.h"
#include "toolkit/pngstream.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <vector>

using namespace ModBitmap;

namespace {

constexpr QRgb kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

// The export's image as made by ExportImage: the same format, colours and
// resolution, so that its file is the same.
QImage ExportRaster(ExportKind kind, int w, int h)
{
    if (kind == ExportKind::Mask) {
        QImage mask(w, h, QImage::Format_Mono);
        if (!mask.isNull())
            mask.setColorTable({kBlack, kWhite}); // bit 1 is white: transparent
        return mask;
    }
    return WritableImage(QImage(), w, h,
                         kind == ExportKind::Transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

// The export's image as its rows arrive, and its file on the way.
class RowKeying {
public:
    RowKeying(const KeyRule& rule, ExportKind kind) : rule_(rule.Held()), kind_(kind) {}

    void Sides(int w, int h)
    {
        image_ = ExportRaster(kind_, w, h);
        if (image_.isNull())
            throw std::bad_alloc();
        // Taken once, before the stream shares the image: written through
        // these, the image is never detached from it.
        bits_ = image_.bits();
        stride_ = std::size_t(image_.bytesPerLine());
        if (kind_ == ExportKind::Transparent && rule_.edges == Edges::Soft)
            classes_.resize(std::size_t(w));
        stream_.emplace(image_);
    }

    void Row(int y, const std::uint32_t* row, int w)
    {
        // Rows the sides did not announce: the whole-picture export instead.
        if (!stream_ || w != image_.width() || y != rowsSeen_) {
            astray_ = true;
            return;
        }
        ++rowsSeen_;
        uchar* out = bits_ + std::size_t(y) * stride_;
        switch (kind_) {
        case ExportKind::Mask: KeyMaskRow(row, out, w, rule_, tally_); break;
        case ExportKind::Transparent:
            if (classes_.empty()) {
                KeyImageRow(row, reinterpret_cast<std::uint32_t*>(out), w, rule_, KeyedImageKind::WithAlpha,
                            tally_);
            } else {
                // Soft edges: each edge pixel un-mixed from the key.
                ClassifyRow(row, classes_.data(), w, rule_, tally_);
                SoftRow(row, classes_.data(), reinterpret_cast<std::uint32_t*>(out), w, rule_.key);
            }
            break;
        default: KeyImageRow(row, reinterpret_cast<std::uint32_t*>(out), w, rule_, KeyedImageKind::CutOut, tally_);
        }
        stream_->RowsDone(y + 1);
    }

    // Whether every row came, in order, as announced.
    bool Whole() const { return stream_ && !astray_ && rowsSeen_ == image_.height(); }
    QByteArray Finish() { return stream_->Finish(); }
    ClassCounts Counts() const
    {
        return TallyCounts(rule_, tally_, std::int64_t(image_.width()) * image_.height());
    }

private:
    KeyRule rule_;
    ExportKind kind_;
    QImage image_;
    uchar* bits_ = nullptr;
    std::size_t stride_ = 0;
    int rowsSeen_ = 0;
    bool astray_ = false;
    KeyTally tally_;
    std::vector<PixelClass> classes_; // a row's, for soft edges
    std::optional<tk::PngStream> stream_;
};

} // namespace

bool KeyedRowByRow(ExportKind kind, const KeyRule& ruleIn)
{
    const KeyRule rule = ruleIn.Held();
    if (rule.reach != Reach::Everywhere)
        return false;
    switch (kind) {
    case ExportKind::Transparent:
    case ExportKind::Mask:
    case ExportKind::CutOut: return true;
    case ExportKind::Composite: return false;
    }
    return false;
}

StreamedExport ExportRowByRow(const QString& path, const KeyRule& rule, ExportKind kind)
{
    RowKeying keying(rule, kind);
    StreamedExport out;
    out.picture = tk::LoadPicture(
        path, [&](int w, int h) { keying.Sides(w, h); },
        [&](int y, const std::uint32_t* row, int w) { keying.Row(y, row, w); });
    if (out.picture.IsEmpty() || !keying.Whole())
        return out;
    out.png = keying.Finish();
    out.counts = keying.Counts();
    return out;
}

bool IconRowByRow(const KeyRule& rule)
{
    return rule.Held().reach == Reach::Everywhere;
}

StreamedIcon IconRowByRow(const QString& path, const KeyRule& rule, const std::vector<int>& sides)
{
    IconRows icon(rule, sides);
    StreamedIcon out;
    out.picture = tk::LoadPicture(
        path, [&](int w, int h) { icon.Sides(w, h); },
        [&](int y, const std::uint32_t* row, int w) { icon.Row(y, row, w); });
    if (out.picture.IsEmpty() || !icon.Whole())
        return out;
    out.entries = icon.Finish();
    out.counts = icon.Counts();
    return out;
}
