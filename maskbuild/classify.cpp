// SPDX-License-Identifier: MIT
#include "maskbuild/classify.h"

#include "maskbuild/borderflood.h"
#include "maskbuild/keydistance.h"
#include "toolkit/pixelruns.h"

#include <new>
#include <vector>

namespace ModBitmap {

using namespace tk;

namespace {

// What the pass writes for a pixel within the tolerance and for one in the
// edge band; the flood settles the border rule's classes afterwards.
struct Classes {
    std::uint8_t key, band;
};

// With reach Everywhere these classes are final. Otherwise a matching pixel starts as enclosed and
// Settle's flood changes those it reaches, so the rest need no further write.
Classes ClassesFor(const KeyRule& r)
{
    const bool everywhere = r.reach == Reach::Everywhere;
    const PixelClass key = everywhere ? PixelClass::Key : PixelClass::EnclosedKey;
    PixelClass band = PixelClass::Opaque;
    if (r.edges != Edges::Keep)
        band = !everywhere               ? PixelClass::EnclosedEdge
               : r.edges == Edges::ToKey ? PixelClass::Key
                                         : PixelClass::Soft;
    return Classes{std::uint8_t(key), std::uint8_t(band)};
}

// The counts are cumulative: a pixel with distance 0 is in all three when t and e are not
// negative, so the band's size is a difference, not a field.
struct PassCounts {
    std::int64_t exact = 0, withinTolerance = 0, withinEdge = 0;
};

// Pixels with distance at most t are key, those above t and at most e edge;
// the counts are taken in the same pass. Branch-free.
void ClassifyRun(const std::uint32_t* in, PixelClass* out, int n, std::uint32_t keyWord, int t, int e, Classes c,
                 PassCounts& counts)
{
    // With t = 10 and e = 4 this gives 10, and no distance is both above 10 and at most 10.
    const int band = e > t ? e : t; // no band when e <= t
    int x = 0;
    std::int64_t exact = 0, withinT = 0, withinE = 0;
#if defined(__SSE2__)
    // SSE2 has no less-or-equal compare for integers, so d <= t is tested as d < t + 1, and
    // likewise for the other limits.
    const __m128i keys = _mm_set1_epi32(int(keyWord)), t1 = _mm_set1_epi32(t + 1), b1 = _mm_set1_epi32(band + 1),
                  e1 = _mm_set1_epi32(e + 1), one = _mm_set1_epi32(1), keyClass = _mm_set1_epi32(c.key),
                  bandClass = _mm_set1_epi32(c.band);
    __m128i nExact = _mm_setzero_si128(), nT = _mm_setzero_si128(), nE = _mm_setzero_si128();
    for (; x + 16 <= n; x += 16) {
        __m128i cls[4];
        for (int q = 0; q < 4; ++q) {
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x + 4 * q));
            const __m128i d = keying::ChannelDistance4(w, keys);
            const __m128i inT = _mm_cmplt_epi32(d, t1);
            const __m128i inBand = _mm_andnot_si128(inT, _mm_cmplt_epi32(d, b1));
            cls[q] = _mm_or_si128(_mm_and_si128(inT, keyClass), _mm_and_si128(inBand, bandClass));
            // A true compare leaves -1 in its lane, so subtracting it adds one. A lane sees at
            // most a quarter of the run's pixels, so 32 bits hold it.
            nExact = _mm_sub_epi32(nExact, _mm_cmplt_epi32(d, one));
            nT = _mm_sub_epi32(nT, inT);
            nE = _mm_sub_epi32(nE, _mm_cmplt_epi32(d, e1));
        }
        // Both packs keep pixel order. They saturate, but classes come from 8-bit values, so each
        // one passes through unchanged.
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(cls[0], cls[1]), _mm_packs_epi32(cls[2], cls[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), packed);
    }
    alignas(16) std::int32_t lanes[3][4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), nExact);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), nT);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[2]), nE);
    for (int l = 0; l < 4; ++l) {
        exact += lanes[0][l];
        withinT += lanes[1][l];
        withinE += lanes[2][l];
    }
#endif
    // The rest of the run, or all of it without SSE2: with n = 37 the loop above covers 0 to 31
    // and this one the last five.
    for (; x < n; ++x) {
        const int d = keying::ChannelDistance(in[x], keyWord);
        const std::uint8_t inT = d <= t, inBand = d > t && d <= band;
        // Negating 1 gives all ones and negating 0 gives 0, so each flag masks its class. At most
        // one flag is set; a pixel with neither gets 0, which therefore has to be Opaque's value.
        out[x] = PixelClass(std::uint8_t(-inT & c.key) | std::uint8_t(-inBand & c.band));
        exact += d == 0;
        withinT += inT;
        // Compared with e and not with band, so the count is that of the edge distance itself even
        // when e is below t.
        withinE += d <= e;
    }
    counts.exact += exact;
    counts.withinTolerance += withinT;
    counts.withinEdge += withinE;
}

// Derives the counts from the pass's totals without scanning the plane again. Every run must be
// classified first, since the flood works on the whole plane.
ClassCounts Settle(KeyClasses& plane, const KeyRule& r, const PassCounts& pass)
{
    ClassCounts c;
    c.pixels = std::int64_t(plane.Width()) * plane.Height();
    c.exact = pass.exact;
    c.withinEdge = pass.withinEdge;
    // With 400 pixels within the tolerance and 450 within the edge distance the band is 50.
    // Without the test, an edge distance below the tolerance would give a negative band.
    const std::int64_t band = r.edgeDistance > r.tolerance ? pass.withinEdge - pass.withinTolerance : 0;
    // Under Keep the band was written as Opaque, so it counts as no edge.
    const std::int64_t edges = r.edges == Edges::Keep ? 0 : band;
    if (r.reach == Reach::Everywhere) {
        c.key = pass.withinTolerance + (r.edges == Edges::ToKey ? edges : 0);
        c.soft = r.edges == Edges::Soft ? edges : 0;
        return c;
    }
    const PixelClass edgesBecome = r.edges == Edges::ToKey  ? PixelClass::Key
                                   : r.edges == Edges::Soft ? PixelClass::Soft
                                                            : PixelClass::EnclosedEdge;
    const FloodCounts reached = FloodFromBorder(plane, edgesBecome);
    c.key = reached.key + (r.edges == Edges::ToKey ? reached.edges : 0);
    c.soft = r.edges == Edges::Soft ? reached.edges : 0;
    // What the flood did not reach is enclosed: 400 matching pixels with 250 reached leave 150.
    c.enclosedKey = pass.withinTolerance - reached.key;
    c.enclosedEdge = edges - reached.edges;
    return c;
}

} // namespace

bool Classify(const StdPicture& picture, const KeyRule& rule, KeyClasses& plane)
{
    if (picture.IsEmpty()) {
        plane = KeyClasses();
        return false;
    }
    // A plane that keeps its memory still holds the old classes; the pass below overwrites them
    // all.
    if (!plane.Resize(picture.Width(), picture.Height()))
        return false;
    const KeyRule r = rule.Held();
    try {
        const QRect all(0, 0, picture.Width(), picture.Height());
        // Each part adds to its own counts, so the threads share no counter; they are summed once
        // the runs are done.
        std::vector<PassCounts> parts(RunParts(picture, all));
        const std::uint32_t keyWord = ToStored(r.key);
        const Classes classes = ClassesFor(r);
        ForEachRun(picture, all, Spread::OverThreads, [&](std::size_t k, const PixelRun& run) {
            ClassifyRun(run.words, plane.Row(run.y) + run.x, run.n, keyWord, r.tolerance, r.edgeDistance, classes,
                        parts[k]);
        });
        PassCounts pass;
        for (const PassCounts& p : parts) {
            pass.exact += p.exact;
            pass.withinTolerance += p.withinTolerance;
            pass.withinEdge += p.withinEdge;
        }
        plane.SetCounts(Settle(plane, r, pass));
    } catch (const std::bad_alloc&) {
        // The plane may be half classified or not yet flooded here, so it is dropped rather than
        // handed back.
        plane = KeyClasses();
        return false;
    }
    return true;
}

// No flood follows and the rule is used as given, so the caller must pass it already held. The
// tally is added to, not reset, and so gathers row after row.
void ClassifyRow(const std::uint32_t* in, PixelClass* out, int n, const KeyRule& r, KeyTally& tally)
{
    PassCounts pass;
    ClassifyRun(in, out, n, ToStored(r.key), r.tolerance, r.edgeDistance, ClassesFor(r), pass);
    const std::int64_t band = r.edgeDistance > r.tolerance ? pass.withinEdge - pass.withinTolerance : 0;
    tally.exact += pass.exact;
    tally.withinTolerance += pass.withinTolerance;
    tally.withinEdge += pass.withinEdge;
    tally.transparent += pass.withinTolerance + (r.edges == Edges::ToKey ? band : 0);
}

KeyClasses Classify(const StdPicture& picture, const KeyRule& rule)
{
    KeyClasses plane;
    // The result can be ignored: on failure the plane is null, which tells the caller the same.
    Classify(picture, rule, plane);
    return plane;
}

} // namespace ModBitmap
