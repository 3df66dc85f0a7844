// SPDX-License-Identifier: MIT
#include "maskbuild/iconimages.h"

#include "maskbuild/keyedrasters.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

namespace ModBitmap {

namespace {

// The source pixels one output pixel covers along one axis, with integer
// weights: source pixel i spans [i*out, (i+1)*out), output pixel o spans
// [o*in, (o+1)*in), and the weight is their overlap. An output pixel's
// weights sum to `in`.
struct Span {
    // The source index that weights[0] belongs to; the other weights follow for consecutive
    // pixels.
    int first = 0;
    std::vector<std::int64_t> weights;
};

// With in = 5 and out = 2, output 0 spans [0, 5) and gets weights 2, 2, 1 from source pixel 0 on;
// output 1 spans [5, 10) and gets 1, 2, 2 from pixel 2 on. Pixel 2 is shared. When enlarging, one
// source pixel may carry the whole weight.
std::vector<Span> Spans(int in, int out)
{
    std::vector<Span> spans(static_cast<std::size_t>(out));
    for (int o = 0; o < out; ++o) {
        const std::int64_t lo = std::int64_t(o) * in, hi = std::int64_t(o + 1) * in;
        Span& s = spans[std::size_t(o)];
        s.first = int(lo / out);
        // Stops at the first source pixel that starts at or past hi. As hi is at most in * out, no
        // index reaches `in`.
        for (std::int64_t i = s.first; i * out < hi; ++i)
            s.weights.push_back(std::min(hi, (i + 1) * out) - std::max(lo, i * out));
    }
    return spans;
}

// Sums of weight times channel of one source row, per output column.
void RowSums(const std::uint32_t* row, const std::vector<Span>& columns, std::vector<std::int64_t>& sums)
{
    for (std::size_t o = 0; o < columns.size(); ++o) {
        const Span& s = columns[o];
        std::int64_t r = 0, g = 0, b = 0;
        for (std::size_t k = 0; k < s.weights.size(); ++k) {
            const std::uint32_t p = row[std::size_t(s.first) + k];
            const std::int64_t w = s.weights[k];
            r += w * ((p >> 16) & 0xFF);
            g += w * ((p >> 8) & 0xFF);
            b += w * (p & 0xFF);
        }
        // Assigned, not added, so the caller can reuse one buffer for every row.
        sums[3 * o] = r;
        sums[3 * o + 1] = g;
        sums[3 * o + 2] = b;
    }
}

// The picture the rasters stand for: the key where the mask is white, the
// image's colour elsewhere.
tk::StdPicture PictureOf(const QImage& imageIn, const QImage& maskIn, tk::Color key)
{
    const QImage image = imageIn.convertToFormat(QImage::Format_RGB32);
    const QImage mask = maskIn.convertToFormat(QImage::Format_RGB32);
    QImage out(image.size(), QImage::Format_RGB32);
    if (out.isNull() || mask.size() != image.size())
        throw std::bad_alloc();
    const std::uint32_t keyWord = tk::ToStored(key) | 0xFF000000u;
    for (int y = 0; y < out.height(); ++y) {
        const auto* img = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        const auto* msk = reinterpret_cast<const std::uint32_t*>(mask.constScanLine(y));
        auto* o = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        // Only full white counts as transparent, with the mask's top byte ignored. A mask pixel of
        // FFFEFFFF keeps the image's colour.
        for (int x = 0; x < out.width(); ++x)
            o[x] = (msk[x] & 0x00FFFFFFu) == 0x00FFFFFFu ? keyWord : (img[x] | 0xFF000000u);
    }
    return tk::StdPicture(std::move(out));
}

} // namespace

tk::StdPicture ReducedToSquare(const tk::StdPicture& picture, int side, tk::Color pad)
{
    if (picture.IsEmpty())
        return {};
    // A finished picture has all its rows, so the wait does nothing.
    return ReducedToSquare(picture.image(), side, pad, [](int) {});
}

tk::StdPicture ReducedToSquare(const QImage& source, int side, tk::Color pad, const RowsWait& waitForRows)
{
    if (source.isNull() || side < 1)
        return {};
    const int w = source.width(), h = source.height(), longest = std::max(w, h);
    // The longer side becomes `side` and the other is rounded to nearest: 300 by 100 into 16 gives
    // 16 by 5, as (1600 + 150) / 300 is 5. A very thin picture would round to 0, hence the minimum
    // of 1.
    const int ow = std::max(1, int((std::int64_t(w) * side + longest / 2) / longest));
    const int oh = std::max(1, int((std::int64_t(h) * side + longest / 2) / longest));
    // An odd remainder goes to the right or the bottom: 5 rows in 16 start at row 5 and leave 6
    // below.
    const int ox = (side - ow) / 2, oy = (side - oh) / 2;
    QImage out(side, side, QImage::Format_RGB32);
    if (out.isNull())
        throw std::bad_alloc();
    out.fill(QColor(qRed(tk::ToStored(pad)), qGreen(tk::ToStored(pad)), qBlue(tk::ToStored(pad))));
    const std::vector<Span> columns = Spans(w, ow), rows = Spans(h, oh);
    // Column weights sum to w and row weights to h, so each accumulated channel is divided by w *
    // h.
    const std::int64_t total = std::int64_t(w) * h;
    std::vector<std::int64_t> sums(std::size_t(3 * ow)), acc(std::size_t(3 * ow));
    for (int y = 0; y < oh; ++y) {
        std::fill(acc.begin(), acc.end(), 0);
        const Span& s = rows[std::size_t(y)];
        // The argument is one past the last source row of this output row, and the wait must come
        // before any of them is read. Neighbouring output rows may share a source row, which is
        // then read twice.
        waitForRows(s.first + int(s.weights.size()));
        for (std::size_t k = 0; k < s.weights.size(); ++k) {
            RowSums(reinterpret_cast<const std::uint32_t*>(source.constScanLine(s.first + int(k))), columns, sums);
            for (std::size_t i = 0; i < acc.size(); ++i)
                acc[i] += s.weights[k] * sums[i];
        }
        auto* o = reinterpret_cast<std::uint32_t*>(out.scanLine(oy + y)) + ox;
        for (int x = 0; x < ow; ++x) {
            const auto mean = [&](int c) {
                // Adding half the total rounds to nearest: a sum of 10 over 4 gives 3. The result
                // is at most 255, so it cannot spill into the next channel.
                return std::uint32_t((acc[std::size_t(3 * x + c)] + total / 2) / total);
            };
            o[x] = 0xFF000000u | (mean(0) << 16) | (mean(1) << 8) | mean(2);
        }
    }
    return tk::StdPicture(std::move(out));
}

std::vector<tk::IconRasters> MakeIconRasters(const QImage& image, const QImage& mask, const KeyRule& rule,
                                             const std::vector<int>& sides)
{
    return MakeIconRasters(image, mask, rule, sides, [](std::int64_t, std::int64_t) {});
}

std::vector<tk::IconRasters> MakeIconRasters(const QImage& image, const QImage& mask, const KeyRule& ruleIn,
                                             const std::vector<int>& sides, const IconRowsTold& told)
{
    if (image.isNull() || mask.isNull())
        return {};
    const KeyRule rule = ruleIn.Held();
    const tk::StdPicture picture = PictureOf(image, mask, rule.key);
    const QImage& source = picture.image(); // put together once, before the threads read it
    const std::int64_t total = std::int64_t(source.height()) * std::int64_t(sides.size());
    // Source rows read so far, summed over every side.
    std::atomic<std::int64_t> done{0};
    // Set by the first reduction that fails, or whose telling raises: the
    // others end at their next row.
    std::atomic<bool> ending{false};
    // Thrown in a reduction that stops because another failed. It is caught apart, so that it is
    // not recorded as a failure.
    struct Ended {};
    // Each reduction writes only its own element here and in `failed`, so neither needs a lock.
    std::vector<tk::StdPicture> reduced(sides.size());
    std::vector<std::exception_ptr> failed(sides.size());
    const auto reduce = [&](std::size_t i) {
        // The rows this side has already reported, so that each call adds only the new ones.
        int reached = 0;
        try {
            reduced[i] = ReducedToSquare(source, sides[i], rule.key, [&](int rows) {
                if (ending.load())
                    throw Ended{};
                // fetch_add returns the value before the addition, so the step is added again:
                // from 40, going from 16 to 32 rows reports 56. A side's steps add up to the
                // source height, which brings the last count to the total. Calls from different
                // threads may arrive out of order.
                told(done.fetch_add(rows - reached) + rows - reached, total);
                reached = rows;
            });
        } catch (const Ended&) {
        } catch (...) {
            failed[i] = std::current_exception();
            ending.store(true);
        }
    };
    {
        // The block's end joins the threads. They use this function's locals by reference, and the
        // results may be read only after that.
        std::vector<std::jthread> threads;
        threads.reserve(sides.size());
        for (std::size_t i = 0; i < sides.size(); ++i) {
            try {
                threads.emplace_back(reduce, i);
            } catch (const std::system_error&) {
                // Runs on the calling thread before the next side is started; reduce keeps its own
                // exceptions, so the loop goes on.
                reduce(i); // no thread to be had: reduced here
            }
        }
    }
    // With several failures the first in the order of `sides` is raised, not the earliest in time.
    for (const std::exception_ptr& e : failed)
        if (e)
            std::rethrow_exception(e);
    return MakeIconEntries(reduced, rule);
}

std::vector<tk::IconRasters> MakeIconEntries(const std::vector<tk::StdPicture>& reduced, const KeyRule& ruleIn)
{
    // Held here as well, since callers can come straight to this step with pictures they reduced
    // themselves.
    const KeyRule rule = ruleIn.Held();
    std::vector<tk::IconRasters> entries;
    for (const tk::StdPicture& r : reduced) {
        const KeyedRasters keyed = MakeKeyedRasters(r, rule);
        if (keyed.IsNull())
            throw std::bad_alloc();
        entries.push_back({keyed.image, keyed.mask});
    }
    return entries;
}

std::vector<tk::IconRasters> MakeIconRasters(const tk::StdPicture& picture, const KeyRule& rule,
                                             const std::vector<int>& sides)
{
    if (picture.IsEmpty())
        return {};
    // The picture is keyed twice: here at full size, then again after each reduction, because
    // averaging mixes the key with neighbouring colours.
    const KeyedRasters keyed = MakeKeyedRasters(picture, rule);
    if (keyed.IsNull())
        throw std::bad_alloc();
    return MakeIconRasters(keyed.image, keyed.mask, rule, sides);
}

} // namespace ModBitmap
