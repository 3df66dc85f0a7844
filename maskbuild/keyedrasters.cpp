// SPDX-License-Identifier: MIT
#include "maskbuild/keyedrasters.h"

#include "maskbuild/classify.h"
#include "maskbuild/keydistance.h"
#include "maskbuild/picturememory.h"
#include "toolkit/pixelruns.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace ModBitmap {

using namespace tk;

namespace {

constexpr std::uint32_t kBlackWord = kOpaque;

// Row pointers of the three outputs, taken once on the calling thread: the
// first non-const access of an image may copy it, and must not happen on
// the pool.
struct Outputs {
    std::uint32_t *mask, *inverse, *image;
    std::size_t stride; // in words

    explicit Outputs(KeyedRasters& out)
        : mask(reinterpret_cast<std::uint32_t*>(out.mask.bits())),
          inverse(reinterpret_cast<std::uint32_t*>(out.inverse.bits())),
          image(reinterpret_cast<std::uint32_t*>(out.image.bits())), stride(std::size_t(out.mask.width()))
    {
    }
    std::size_t At(int x, int y) const { return std::size_t(y) * stride + std::size_t(x); }
};

// The images and counts gone; the classes, which may be what the rasters
// are being made from, stay.
void Clear(KeyedRasters& out)
{
    out.mask = out.inverse = out.image = QImage();
    out.counts = ClassCounts();
}

bool Prepare(KeyedRasters& out, int w, int h)
{
    out.mask = WritableImage(std::move(out.mask), w, h, QImage::Format_RGB32);
    out.inverse = WritableImage(std::move(out.inverse), w, h, QImage::Format_RGB32);
    out.image = WritableImage(std::move(out.image), w, h, QImage::Format_RGB32);
    if (out.IsNull()) {
        Clear(out);
        return false;
    }
    return true;
}

struct RunCounts {
    std::int64_t exact = 0, transparent = 0, withinTolerance = 0, withinEdge = 0;
};

// The whole rule without a flood, straight from the colours: a pixel is
// transparent when its distance is at most `limit` (the tolerance, or the
// edge distance too when edges become key). Branch-free, four pixels a
// step.
void RastersRun(const std::uint32_t* in, std::uint32_t* mask, std::uint32_t* inverse, std::uint32_t* image, int n,
                std::uint32_t keyWord, int t, int e, int limit, RunCounts& counts)
{
    int x = 0;
    std::int64_t exact = 0, transparent = 0, withinT = 0, withinE = 0;
#if defined(__SSE2__)
    const __m128i keys = _mm_set1_epi32(int(keyWord)), limit1 = _mm_set1_epi32(limit + 1),
                  t1 = _mm_set1_epi32(t + 1), e1 = _mm_set1_epi32(e + 1), one = _mm_set1_epi32(1),
                  colour = _mm_set1_epi32(0x00FFFFFF), opaque = _mm_set1_epi32(int(kOpaque));
    __m128i nExact = _mm_setzero_si128(), nTr = _mm_setzero_si128(), nT = _mm_setzero_si128(),
            nE = _mm_setzero_si128();
    for (; x + 4 <= n; x += 4) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        const __m128i d = keying::ChannelDistance4(w, keys);
        const __m128i tr = _mm_cmplt_epi32(d, limit1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mask + x), _mm_or_si128(opaque, _mm_and_si128(tr, colour)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(inverse + x),
                         _mm_or_si128(opaque, _mm_andnot_si128(tr, colour)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(image + x), _mm_or_si128(opaque, _mm_andnot_si128(tr, w)));
        nTr = _mm_sub_epi32(nTr, tr);
        nExact = _mm_sub_epi32(nExact, _mm_cmplt_epi32(d, one));
        nT = _mm_sub_epi32(nT, _mm_cmplt_epi32(d, t1));
        nE = _mm_sub_epi32(nE, _mm_cmplt_epi32(d, e1));
    }
    alignas(16) std::int32_t lanes[4][4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), nExact);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), nTr);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[2]), nT);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[3]), nE);
    for (int l = 0; l < 4; ++l) {
        exact += lanes[0][l];
        transparent += lanes[1][l];
        withinT += lanes[2][l];
        withinE += lanes[3][l];
    }
#endif
    for (; x < n; ++x) {
        const int d = keying::ChannelDistance(in[x], keyWord);
        const std::uint32_t all = 0u - std::uint32_t(d <= limit);
        mask[x] = kBlackWord | (all & 0x00FFFFFFu);
        inverse[x] = kBlackWord | (~all & 0x00FFFFFFu);
        image[x] = kOpaque | (~all & in[x]);
        transparent += d <= limit;
        exact += d == 0;
        withinT += d <= t;
        withinE += d <= e;
    }
    counts.exact += exact;
    counts.transparent += transparent;
    counts.withinTolerance += withinT;
    counts.withinEdge += withinE;
}

// The same from classes: transparent where the class is Key.
void RastersFromClassesRun(const std::uint32_t* in, const PixelClass* cls, std::uint32_t* mask,
                           std::uint32_t* inverse, std::uint32_t* image, int n)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i key = _mm_set1_epi32(int(PixelClass::Key)), zero = _mm_setzero_si128(),
                  colour = _mm_set1_epi32(0x00FFFFFF), opaque = _mm_set1_epi32(int(kOpaque));
    for (; x + 4 <= n; x += 4) {
        std::int32_t four;
        std::memcpy(&four, cls + x, 4);
        const __m128i c = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
        const __m128i tr = _mm_cmpeq_epi32(c, key);
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mask + x), _mm_or_si128(opaque, _mm_and_si128(tr, colour)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(inverse + x),
                         _mm_or_si128(opaque, _mm_andnot_si128(tr, colour)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(image + x), _mm_or_si128(opaque, _mm_andnot_si128(tr, w)));
    }
#endif
    for (; x < n; ++x) {
        const std::uint32_t all = 0u - std::uint32_t(Transparent(cls[x]));
        mask[x] = kBlackWord | (all & 0x00FFFFFFu);
        inverse[x] = kBlackWord | (~all & 0x00FFFFFFu);
        image[x] = kOpaque | (~all & in[x]);
    }
}

ClassCounts Summed(const KeyRule& r, const std::vector<RunCounts>& parts, std::int64_t pixels)
{
    RunCounts sum;
    for (const RunCounts& p : parts) {
        sum.exact += p.exact;
        sum.transparent += p.transparent;
        sum.withinTolerance += p.withinTolerance;
        sum.withinEdge += p.withinEdge;
    }
    ClassCounts c;
    c.pixels = pixels;
    c.key = sum.transparent;
    c.exact = sum.exact;
    c.withinEdge = sum.withinEdge;
    if (r.edges == Edges::Soft && r.edgeDistance > r.tolerance)
        c.soft = sum.withinEdge - sum.withinTolerance;
    return c;
}

} // namespace

void MakeKeyedRasters(const StdPicture& picture, const KeyRule& rule, KeyedRasters& out)
{
    const KeyRule r = rule.Held();
    if (r.reach == Reach::FromBorder) {
        KeyClasses classes = std::move(out.classes);
        if (!Classify(picture, r, classes)) {
            out = KeyedRasters();
            return;
        }
        MakeKeyedRasters(picture, classes, out);
        out.classes = std::move(classes);
        return;
    }
    out.classes = KeyClasses();
    const int w = picture.Width(), h = picture.Height();
    if (picture.IsEmpty()) {
        Clear(out);
        return;
    }
    if (!Prepare(out, w, h))
        return;
    try {
        const Outputs o(out);
        const int limit = r.edges == Edges::ToKey ? std::max(r.tolerance, r.edgeDistance) : r.tolerance;
        const std::uint32_t keyWord = ToStored(r.key);
        const QRect all(0, 0, w, h);
        std::vector<RunCounts> parts(RunParts(picture, all));
        ForEachRun(picture, all, Spread::OverThreads, [&](std::size_t k, const PixelRun& run) {
            const std::size_t at = o.At(run.x, run.y);
            RastersRun(run.words, o.mask + at, o.inverse + at, o.image + at, run.n, keyWord, r.tolerance,
                       r.edgeDistance, limit, parts[k]);
        });
        out.counts = Summed(r, parts, std::int64_t(w) * h);
    } catch (const std::bad_alloc&) {
        Clear(out);
    }
}

KeyedRasters MakeKeyedRasters(const StdPicture& picture, const KeyRule& rule)
{
    KeyedRasters out;
    MakeKeyedRasters(picture, rule, out);
    return out;
}

void MakeKeyedRasters(const StdPicture& picture, const KeyClasses& classes, KeyedRasters& out)
{
    const int w = picture.Width(), h = picture.Height();
    if (picture.IsEmpty() || classes.Width() != w || classes.Height() != h || !Prepare(out, w, h)) {
        Clear(out);
        return;
    }
    try {
        const Outputs o(out);
        ForEachRun(picture, QRect(0, 0, w, h), Spread::OverThreads, [&](std::size_t, const PixelRun& run) {
            const std::size_t at = o.At(run.x, run.y);
            RastersFromClassesRun(run.words, classes.Row(run.y) + run.x, o.mask + at, o.inverse + at, o.image + at,
                                  run.n);
        });
        out.counts = classes.Counts();
    } catch (const std::bad_alloc&) {
        Clear(out);
    }
}

} // namespace ModBitmap
