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

    explicit Outputs(KeyedRasters& out)
        : mask(reinterpret_cast<std::uint32_t*>(out.mask.bits())),
          inverse(reinterpret_cast<std::uint32_t*>(out.inverse.bits())),
          image(reinterpret_cast<std::uint32_t*>(out.image.bits()))
    {
    }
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

// What a pass writes at each pixel, from `tr` (all ones where the pixel is
// transparent) and the picture's word `w`: the three panels, or one image
// alone for an export.
struct PanelWrite {
    std::uint32_t *mask, *inverse, *image;
#if defined(__SSE2__)
    void Four(int x, __m128i tr, __m128i w) const
    {
        const __m128i colour = _mm_set1_epi32(0x00FFFFFF), opaque = _mm_set1_epi32(int(kOpaque));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mask + x), _mm_or_si128(opaque, _mm_and_si128(tr, colour)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(inverse + x),
                         _mm_or_si128(opaque, _mm_andnot_si128(tr, colour)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(image + x), _mm_or_si128(opaque, _mm_andnot_si128(tr, w)));
    }
#endif
    void One(int x, std::uint32_t all, std::uint32_t w) const
    {
        mask[x] = kBlackWord | (all & 0x00FFFFFFu);
        inverse[x] = kBlackWord | (~all & 0x00FFFFFFu);
        image[x] = kOpaque | (~all & w);
    }
};

// The cut-out image alone: black where transparent.
struct ImageWrite {
    std::uint32_t* image;
#if defined(__SSE2__)
    void Four(int x, __m128i tr, __m128i w) const
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(image + x),
                         _mm_or_si128(_mm_set1_epi32(int(kOpaque)), _mm_andnot_si128(tr, w)));
    }
#endif
    void One(int x, std::uint32_t all, std::uint32_t w) const
    {
        image[x] = kOpaque | (~all & w);
    }
};

// The picture with its transparency as alpha (ARGB32): clear white where
// transparent, the picture's colour, opaque, elsewhere. The same as the
// composite on white with the mask made alpha.
struct AlphaWrite {
    std::uint32_t* out;
#if defined(__SSE2__)
    void Four(int x, __m128i tr, __m128i w) const
    {
        const __m128i clear = _mm_set1_epi32(0x00FFFFFF), opaque = _mm_set1_epi32(int(kOpaque));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_or_si128(_mm_and_si128(tr, clear), _mm_andnot_si128(tr, _mm_or_si128(w, opaque))));
    }
#endif
    void One(int x, std::uint32_t all, std::uint32_t w) const
    {
        out[x] = (all & 0x00FFFFFFu) | (~all & (w | kOpaque));
    }
};

// The picture the panels stand for: the key where transparent, the
// picture's colour elsewhere (what an icon's entries are reduced from).
struct KeyFillWrite {
    std::uint32_t* out;
    std::uint32_t keyWord;
#if defined(__SSE2__)
    void Four(int x, __m128i tr, __m128i w) const
    {
        const __m128i key = _mm_set1_epi32(int(keyWord)), opaque = _mm_set1_epi32(int(kOpaque));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_or_si128(_mm_and_si128(tr, key), _mm_andnot_si128(tr, _mm_or_si128(w, opaque))));
    }
#endif
    void One(int x, std::uint32_t all, std::uint32_t w) const
    {
        out[x] = (all & keyWord) | (~all & (w | kOpaque));
    }
};

// The mask at one bit a pixel, most significant first: 1 (white) where
// transparent. The row is cleared before the pass, which starts at its
// first pixel (four pixels at a time from there fill half a byte each).
struct MonoWrite {
    std::uint8_t* bits;
#if defined(__SSE2__)
    void Four(int x, __m128i tr, __m128i) const
    {
        // Lane i's sign as bit i; pixel x + i is bit 7 - (x + i) % 8.
        static constexpr std::uint8_t kReversed[16] = {0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE,
                                                       0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF};
        const int lanes = _mm_movemask_ps(_mm_castsi128_ps(tr));
        bits[x >> 3] |= std::uint8_t(kReversed[lanes] << ((x & 4) ? 0 : 4));
    }
#endif
    void One(int x, std::uint32_t all, std::uint32_t) const
    {
        bits[x >> 3] |= std::uint8_t((0x80u >> (x & 7)) & all);
    }
};

// Nothing: the counts alone.
struct NoWrite {
#if defined(__SSE2__)
    void Four(int, __m128i, __m128i) const
    {
    }
#endif
    void One(int, std::uint32_t, std::uint32_t) const
    {
    }
};

// The whole rule without a flood, straight from the colours: a pixel is
// transparent when its distance is at most `limit` (the tolerance, or the
// edge distance too when edges become key). Branch-free, four pixels a
// step.
template <class Write>
void RastersRun(const std::uint32_t* in, const Write& write, int n, std::uint32_t keyWord, int t, int e, int limit,
                KeyTally& counts)
{
    int x = 0;
    std::int64_t exact = 0, transparent = 0, withinT = 0, withinE = 0;
#if defined(__SSE2__)
    const __m128i keys = _mm_set1_epi32(int(keyWord)), limit1 = _mm_set1_epi32(limit + 1),
                  t1 = _mm_set1_epi32(t + 1), e1 = _mm_set1_epi32(e + 1), one = _mm_set1_epi32(1);
    __m128i nExact = _mm_setzero_si128(), nTr = _mm_setzero_si128(), nT = _mm_setzero_si128(),
            nE = _mm_setzero_si128();
    for (; x + 4 <= n; x += 4) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        const __m128i d = keying::ChannelDistance4(w, keys);
        const __m128i tr = _mm_cmplt_epi32(d, limit1);
        write.Four(x, tr, w);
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
        write.One(x, 0u - std::uint32_t(d <= limit), in[x]);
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
template <class Write>
void RastersFromClassesRun(const std::uint32_t* in, const PixelClass* cls, const Write& write, int n)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i key = _mm_set1_epi32(int(PixelClass::Key)), zero = _mm_setzero_si128();
    for (; x + 4 <= n; x += 4) {
        std::int32_t four;
        std::memcpy(&four, cls + x, 4);
        const __m128i c = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
        const __m128i tr = _mm_cmpeq_epi32(c, key);
        write.Four(x, tr, _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)));
    }
#endif
    for (; x < n; ++x)
        write.One(x, 0u - std::uint32_t(Transparent(cls[x])), in[x]);
}

int Limit(const KeyRule& r)
{
    return r.edges == Edges::ToKey ? std::max(r.tolerance, r.edgeDistance) : r.tolerance;
}

ClassCounts Summed(const KeyRule& r, const std::vector<KeyTally>& parts, std::int64_t pixels)
{
    KeyTally sum;
    for (const KeyTally& p : parts) {
        sum.exact += p.exact;
        sum.transparent += p.transparent;
        sum.withinTolerance += p.withinTolerance;
        sum.withinEdge += p.withinEdge;
    }
    return TallyCounts(r, sum, pixels);
}

} // namespace

ClassCounts TallyCounts(const KeyRule& r, const KeyTally& sum, std::int64_t pixels)
{
    ClassCounts c;
    c.pixels = pixels;
    c.key = sum.transparent;
    c.exact = sum.exact;
    c.withinEdge = sum.withinEdge;
    if (r.edges == Edges::Soft && r.edgeDistance > r.tolerance)
        c.soft = sum.withinEdge - sum.withinTolerance;
    return c;
}

void KeyImageRow(const std::uint32_t* in, std::uint32_t* out, int n, const KeyRule& r, KeyedImageKind kind,
                 KeyTally& tally)
{
    const std::uint32_t keyWord = ToStored(r.key);
    switch (kind) {
    case KeyedImageKind::CutOut:
        RastersRun(in, ImageWrite{out}, n, keyWord, r.tolerance, r.edgeDistance, Limit(r), tally);
        return;
    case KeyedImageKind::WithAlpha:
        RastersRun(in, AlphaWrite{out}, n, keyWord, r.tolerance, r.edgeDistance, Limit(r), tally);
        return;
    }
}

void KeyFilledRow(const std::uint32_t* in, std::uint32_t* out, int n, const KeyRule& r, KeyTally& tally)
{
    const std::uint32_t keyWord = ToStored(r.key);
    RastersRun(in, KeyFillWrite{out, keyWord | kOpaque}, n, keyWord, r.tolerance, r.edgeDistance, Limit(r), tally);
}

void KeyMaskRow(const std::uint32_t* in, std::uint8_t* out, int n, const KeyRule& r, KeyTally& tally)
{
    std::memset(out, 0, (std::size_t(n) + 7) / 8);
    RastersRun(in, MonoWrite{out}, n, ToStored(r.key), r.tolerance, r.edgeDistance, Limit(r), tally);
}

namespace {

// One pass of the rule over the picture without a flood, spread over the
// toolkit's threads; `writeAt(offset)` gives the writer of the run that
// starts `offset` pixels into the outputs. Returns the rule's counts.
template <class WriteAt>
ClassCounts ColourPass(const StdPicture& picture, const KeyRule& r, const WriteAt& writeAt)
{
    const int w = picture.Width(), h = picture.Height();
    const int limit = Limit(r);
    const std::uint32_t keyWord = ToStored(r.key);
    const QRect all(0, 0, w, h);
    std::vector<KeyTally> parts(RunParts(picture, all));
    ForEachRun(picture, all, Spread::OverThreads, [&](std::size_t k, const PixelRun& run) {
        RastersRun(run.words, writeAt(std::size_t(run.y) * std::size_t(w) + std::size_t(run.x)), run.n, keyWord,
                   r.tolerance, r.edgeDistance, limit, parts[k]);
    });
    return Summed(r, parts, std::int64_t(w) * h);
}

// The same from classes of the picture (the same size).
template <class WriteAt>
void ClassesPass(const StdPicture& picture, const KeyClasses& classes, const WriteAt& writeAt)
{
    const int w = picture.Width(), h = picture.Height();
    ForEachRun(picture, QRect(0, 0, w, h), Spread::OverThreads, [&](std::size_t, const PixelRun& run) {
        RastersFromClassesRun(run.words, classes.Row(run.y) + run.x,
                              writeAt(std::size_t(run.y) * std::size_t(w) + std::size_t(run.x)), run.n);
    });
}

// Writers of one output image over `bits`.
template <class Write>
auto SingleWriter(std::uint32_t* bits)
{
    return [bits](std::size_t at) { return Write{bits + at}; };
}

template <class Write>
KeyedImage MakeSingle(const StdPicture& picture, const KeyRule& rule, QImage::Format format)
{
    const KeyRule r = rule.Held();
    if (picture.IsEmpty())
        return {};
    try {
        KeyedImage out;
        KeyClasses classes;
        if (r.reach == Reach::FromBorder && !Classify(picture, r, classes))
            return {};
        out.image = WritableImage(QImage(), picture.Width(), picture.Height(), format);
        if (out.image.isNull())
            return {};
        const auto writeAt = SingleWriter<Write>(reinterpret_cast<std::uint32_t*>(out.image.bits()));
        if (r.reach == Reach::FromBorder) {
            ClassesPass(picture, classes, writeAt);
            out.counts = classes.Counts();
        } else {
            out.counts = ColourPass(picture, r, writeAt);
        }
        return out;
    } catch (const std::bad_alloc&) {
        return {};
    }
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
    if (picture.IsEmpty()) {
        Clear(out);
        return;
    }
    if (!Prepare(out, picture.Width(), picture.Height()))
        return;
    try {
        const Outputs o(out);
        out.counts = ColourPass(picture, r, [&o](std::size_t at) {
            return PanelWrite{o.mask + at, o.inverse + at, o.image + at};
        });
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
        ClassesPass(picture, classes, [&o](std::size_t at) {
            return PanelWrite{o.mask + at, o.inverse + at, o.image + at};
        });
        out.counts = classes.Counts();
    } catch (const std::bad_alloc&) {
        Clear(out);
    }
}

ClassCounts CountWithoutFlood(const StdPicture& picture, const KeyRule& rule)
{
    if (picture.IsEmpty())
        return {};
    return ColourPass(picture, rule.Held(), [](std::size_t) { return NoWrite{}; });
}

KeyedImage MakeKeyedImage(const StdPicture& picture, const KeyRule& rule, KeyedImageKind kind)
{
    switch (kind) {
    case KeyedImageKind::CutOut: return MakeSingle<ImageWrite>(picture, rule, QImage::Format_RGB32);
    case KeyedImageKind::WithAlpha: return MakeSingle<AlphaWrite>(picture, rule, QImage::Format_ARGB32);
    }
    return {};
}

} // namespace ModBitmap
