// SPDX-License-Identifier: MIT
#include "toolkit/internal/rasterops.h"

#include "toolkit/color.h"
#include "toolkit/internal/sanitizer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// Streaming stores through the baseline's own 16-byte instructions: the
// loops they serve wait on memory, not on arithmetic, so wider vectors
// would gain nothing. Sanitizer builds keep the portable loops alone.
#if defined(__SSE2__) && !defined(VELUMBRA_SANITIZED)
#include <emmintrin.h>
#define VELUMBRA_STREAMING_STORES 1
#endif

namespace tk {

namespace {

constexpr std::uint32_t kColorBits = 0x00FFFFFFu;

// The loops below are written plainly for the compiler to vectorise. On
// x86-64 each is also built for AVX2 and for x86-64-v4 (AVX-512), and the
// widest the processor has is chosen at load time: the baseline allows only
// 16-byte vectors, and the library's memcpy uses 64-byte ones where it can.
// On a block that stays in the caches (a 256 x 256 transfer) the loops are
// bound by loads and stores, not by memory: with 32-byte vectors XOR in
// place ran at 0.75 of memcpy, with 64-byte ones 0.93.
// Sanitizer builds check correctness, not speed: they keep the portable
// version alone.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(VELUMBRA_SANITIZED)
#define VELUMBRA_WIDE_LOOP __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define VELUMBRA_WIDE_LOOP
#endif

using ColorSpanFn = void (*)(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, int n);

void CopySpan(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, int n)
{
    // A block shifted across tile edges leaves a column or a few of each
    // row to the next source tile: a call into the library for each of
    // those rows cost as much as the rest of the row.
    constexpr int kFewWords = 4;
    if (n <= kFewWords) {
        for (int i = 0; i < n; ++i)
            d[i] = s[i];
        return;
    }
    std::memcpy(d, s, std::size_t(n) * sizeof(std::uint32_t));
}

VELUMBRA_WIDE_LOOP
void AndSpan(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, int n)
{
    for (int i = 0; i < n; ++i)
        d[i] &= s[i]; // 0xFF & 0xFF keeps the fourth byte
}

VELUMBRA_WIDE_LOOP
void XorSpan(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, int n)
{
    for (int i = 0; i < n; ++i)
        d[i] = (d[i] ^ s[i]) | kOpaque;
}

VELUMBRA_WIDE_LOOP
void NotSpan(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, int n)
{
    // ~s | kOpaque, written so: as NOT alone, GCC's AVX-512 loop chained
    // every vector through the register of the one before.
    for (int i = 0; i < n; ++i)
        d[i] = (s[i] ^ kColorBits) | kOpaque;
}

ColorSpanFn ColorSpanFor(RasterOp op)
{
    switch (op) {
    case RasterOp::Copy: return CopySpan;
    case RasterOp::And: return AndSpan;
    case RasterOp::Xor: return XorSpan;
    case RasterOp::NotCopy: return NotSpan;
    }
    return CopySpan;
}

using OntoSpanFn = void (*)(std::uint32_t* __restrict d, const std::uint32_t* __restrict a,
                            const std::uint32_t* __restrict s, int n);

VELUMBRA_WIDE_LOOP
void AndOntoSpan(std::uint32_t* __restrict d, const std::uint32_t* __restrict a, const std::uint32_t* __restrict s,
                 int n)
{
    for (int i = 0; i < n; ++i)
        d[i] = a[i] & s[i];
}

VELUMBRA_WIDE_LOOP
void XorOntoSpan(std::uint32_t* __restrict d, const std::uint32_t* __restrict a, const std::uint32_t* __restrict s,
                 int n)
{
    for (int i = 0; i < n; ++i)
        d[i] = (a[i] ^ s[i]) | kOpaque;
}

#if defined(VELUMBRA_STREAMING_STORES)

// How far ahead of a span its sources may be fetched: `beyond` words past
// its end are still the same block (the rows of a tile follow one
// another), and the first of a block fetches its start at once.
struct Reach {
    std::ptrdiff_t beyond = 0;
    bool head = false;
};

// The reach of row y of a block of h rows read from surfaces a and b.
Reach RowReach(int y, int h, const ColorSurface& a, const ColorSurface& b)
{
    return Reach{std::ptrdiff_t(h - 1 - y) * (std::min(a.stride, b.stride) / 4), y == 0};
}

// d[i] = word(i) for every i in [0, n): the words from the first 16-byte
// boundary on in fours by streaming stores (vec(i) gives four), the few
// before and after it by plain ones. The words read, at `a` and `b` (the
// same twice when one is read), are asked for 4 KiB ahead: with the stores
// going around the cache, one thread alone keeps too few reads in flight
// otherwise (AND and XOR in place ran at 0.7 of memcpy, 0.9 so). Only
// within the block: tiles lie apart, and what is fetched past one's end is
// read for nothing, while the start of the next waits unfetched; so the
// first 4 KiB of a block are asked for together before its first word.
template <class Vec, class Word>
void StreamSpan(std::uint32_t* d, int n, const std::uint32_t* a, const std::uint32_t* b, Reach reach, Vec vec,
                Word word)
{
    constexpr int kAheadWords = 1024; // 4 KiB
    constexpr int kLineWords = 16;
    auto prefetch = [](const std::uint32_t* p) { _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0); };
    const std::ptrdiff_t span = std::ptrdiff_t(n) + reach.beyond;
    if (reach.head)
        for (std::ptrdiff_t k = 0; k < std::min<std::ptrdiff_t>(kAheadWords, span); k += kLineWords) {
            prefetch(a + k);
            prefetch(b + k);
        }
    // Words from here on have nothing of the block 4 KiB ahead to fetch.
    const int fetched = int(std::clamp<std::ptrdiff_t>(span - kAheadWords, 0, n));
    int i = 0;
    for (; i < n && (reinterpret_cast<std::uintptr_t>(d + i) & 15) != 0; ++i)
        d[i] = word(i);
    for (; i + kLineWords <= fetched; i += kLineWords) {
        prefetch(a + i + kAheadWords);
        prefetch(b + i + kAheadWords);
        for (int k = 0; k < kLineWords; k += 4)
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + k), vec(i + k));
    }
    for (; i + 4 <= n; i += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i), vec(i));
    for (; i < n; ++i)
        d[i] = word(i);
}

__m128i Load4(const std::uint32_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__m128i Opaque4()
{
    return _mm_set1_epi32(int(kOpaque));
}

// A source row read word by word or four at a time.
struct PlainRow {
    const std::uint32_t* s;
    std::uint32_t At(int i) const { return s[i]; }
    __m128i Four(int i) const { return Load4(s + i); }
    const std::uint32_t* Ahead() const { return s; }
};

// A source row joined from two: its first `split` words from `a`, the rest
// from `b` (b[0] is word `split`).
struct JoinedRow {
    const std::uint32_t* a;
    const std::uint32_t* b;
    int split;
    bool aWide; // whether more of the row comes from a than from b
    std::uint32_t At(int i) const { return i < split ? a[i] : b[i - split]; }
    __m128i Four(int i) const
    {
        if (i + 4 <= split)
            return Load4(a + i);
        if (i >= split)
            return Load4(b + (i - split));
        alignas(16) std::uint32_t w[4] = {At(i), At(i + 1), At(i + 2), At(i + 3)};
        return _mm_load_si128(reinterpret_cast<const __m128i*>(w));
    }
    // Where word i of the wider source would be read: the address of
    // word 0 of the row as that source lays it out.
    const std::uint32_t* Ahead() const
    {
        return aWide ? a
                     : reinterpret_cast<const std::uint32_t*>(reinterpret_cast<std::uintptr_t>(b) -
                                                              std::uintptr_t(split) * sizeof(std::uint32_t));
    }
};

// The span loops' results, written by streaming stores: d = base op s
// (base is d itself for a transfer in place).
template <class Row>
void StreamRow(RasterOp op, std::uint32_t* d, const std::uint32_t* base, const Row& s, int n, Reach reach)
{
    switch (op) {
    case RasterOp::Copy:
        StreamSpan(
            d, n, s.Ahead(), s.Ahead(), reach, [&](int i) { return s.Four(i); }, [&](int i) { return s.At(i); });
        return;
    case RasterOp::And:
        StreamSpan(
            d, n, base, s.Ahead(), reach, [&](int i) { return _mm_and_si128(Load4(base + i), s.Four(i)); },
            [&](int i) { return base[i] & s.At(i); });
        return;
    case RasterOp::Xor:
        StreamSpan(
            d, n, base, s.Ahead(), reach,
            [&](int i) { return _mm_or_si128(_mm_xor_si128(Load4(base + i), s.Four(i)), Opaque4()); },
            [&](int i) { return (base[i] ^ s.At(i)) | kOpaque; });
        return;
    case RasterOp::NotCopy:
        StreamSpan(
            d, n, s.Ahead(), s.Ahead(), reach,
            [&](int i) { return _mm_or_si128(_mm_xor_si128(s.Four(i), _mm_set1_epi32(-1)), Opaque4()); },
            [&](int i) { return ~s.At(i) | kOpaque; });
        return;
    }
}

void StreamColorSpan(RasterOp op, std::uint32_t* d, const std::uint32_t* s, int n, Reach reach)
{
    StreamRow(op, d, d, PlainRow{s}, n, reach);
}

void StreamOntoSpan(RasterOp op, std::uint32_t* d, const std::uint32_t* a, const std::uint32_t* s, int n,
                    Reach reach)
{
    StreamRow(op, d, a, PlainRow{s}, n, reach);
}

// The size of the last-level cache, as the kernel describes the first
// processor's caches. The C library's figure is not used: in virtual
// machines it can be the sum over many processors (384 MiB for a 32 MiB
// cache seen here). Unknown, it counts as 32 MiB.
std::int64_t LastLevelCacheBytes()
{
    int bestLevel = 0;
    std::int64_t best = std::int64_t(32) << 20;
    for (int index = 0; index < 8; ++index) {
        const std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/";
        std::ifstream levelFile(dir + "level"), sizeFile(dir + "size");
        int level = 0;
        std::int64_t size = 0;
        char unit = 0;
        if (!(levelFile >> level) || !(sizeFile >> size))
            continue;
        sizeFile >> unit;
        const std::int64_t bytes = size << (unit == 'K' ? 10 : unit == 'M' ? 20 : unit == 'G' ? 30 : 0);
        if (level > bestLevel && bytes > 0)
            bestLevel = level, best = bytes;
    }
    return best;
}

#endif

using MonoByteFn = std::uint8_t (*)(std::uint8_t d, std::uint8_t s);
using MonoSpanFn = void (*)(std::uint8_t* __restrict d, const std::uint8_t* __restrict s, int n);

template <RasterOp Op>
std::uint8_t MonoByte(std::uint8_t d, std::uint8_t s)
{
    switch (Op) {
    case RasterOp::Copy: return s;
    case RasterOp::And: return std::uint8_t(d & s);
    case RasterOp::Xor: return std::uint8_t(d ^ s);
    case RasterOp::NotCopy: return std::uint8_t(~s);
    }
    return s;
}

template <RasterOp Op>
void MonoSpan(std::uint8_t* __restrict d, const std::uint8_t* __restrict s, int n)
{
    if constexpr (Op == RasterOp::Copy) {
        std::memcpy(d, s, std::size_t(n));
    } else {
        for (int i = 0; i < n; ++i)
            d[i] = MonoByte<Op>(d[i], s[i]);
    }
}

struct MonoOps {
    MonoByteFn edge;
    MonoSpanFn span;
};

MonoOps MonoOpsFor(RasterOp op)
{
    switch (op) {
    case RasterOp::Copy: return {MonoByte<RasterOp::Copy>, MonoSpan<RasterOp::Copy>};
    case RasterOp::And: return {MonoByte<RasterOp::And>, MonoSpan<RasterOp::And>};
    case RasterOp::Xor: return {MonoByte<RasterOp::Xor>, MonoSpan<RasterOp::Xor>};
    case RasterOp::NotCopy: return {MonoByte<RasterOp::NotCopy>, MonoSpan<RasterOp::NotCopy>};
    }
    return {MonoByte<RasterOp::Copy>, MonoSpan<RasterOp::Copy>};
}

// Combines a packed row `bits`, already aligned to destination bit `dx`, into
// the destination row. Only the w bits from dx on are written: the partial
// bytes at either end through masks, the whole bytes between as one span.
void CombineMonoRow(std::uint8_t* d, const std::uint8_t* bits, int dx, int w, MonoOps ops)
{
    const int first = dx >> 3;
    const int last = (dx + w - 1) >> 3;
    const std::uint8_t headMask = std::uint8_t(0xFFu >> (dx & 7));
    const std::uint8_t tailMask = std::uint8_t(0xFFu << (7 - ((dx + w - 1) & 7)));
    auto merge = [&](int k, std::uint8_t m) {
        const std::uint8_t r = ops.edge(d[k], bits[k - first]);
        d[k] = std::uint8_t((d[k] & ~m) | (r & m));
    };
    if (first == last) {
        merge(first, std::uint8_t(headMask & tailMask));
        return;
    }
    int from = first, to = last; // the whole bytes are [from, to]
    if (headMask != 0xFF)
        merge(first, headMask), ++from;
    if (tailMask != 0xFF)
        merge(last, tailMask), --to;
    if (to >= from)
        ops.span(d + from, bits + (from - first), to - from + 1);
}

bool IsKey(std::uint32_t px, std::uint32_t key)
{
    return (px & kColorBits) == key;
}

// Packs n key tests of s into out, starting at bit `off` of out[0]. The bytes
// out[0] and the last are or-ed into and must start zeroed.
VELUMBRA_WIDE_LOOP
void PackKeyBits(std::uint8_t* out, const std::uint32_t* s, int off, int n, std::uint32_t key)
{
    int i = 0, p = off;
    for (; i < n && (p & 7) != 0; ++i, ++p)
        out[p >> 3] |= std::uint8_t(IsKey(s[i], key) << (7 - (p & 7)));
    // The tests first, one byte each, in a loop that vectorises; then eight
    // bytes of 0 or 1 fold into one byte, the first leftmost, by one multiply
    // (little-endian loads).
    static_assert(std::endian::native == std::endian::little);
    constexpr int kChunk = 256;
    std::uint8_t hits[kChunk];
    while (i + 8 <= n) {
        const int m = std::min(kChunk, (n - i) & ~7);
        for (int k = 0; k < m; ++k)
            hits[k] = std::uint8_t((s[i + k] & kColorBits) == key);
        for (int k = 0; k < m; k += 8, p += 8) {
            std::uint64_t eight;
            std::memcpy(&eight, hits + k, 8);
            out[p >> 3] = std::uint8_t((eight * 0x8040201008040201ull) >> 56);
        }
        i += m;
    }
    for (; i < n; ++i, ++p)
        out[p >> 3] |= std::uint8_t(IsKey(s[i], key) << (7 - (p & 7)));
}

// For each byte, its eight bits as all-ones or all-zero words, leftmost
// first: a byte expands by masking instead of branching, which vectorises.
struct BitMasks {
    std::uint32_t m[256][8];
    constexpr BitMasks() : m{}
    {
        for (int b = 0; b < 256; ++b)
            for (int k = 0; k < 8; ++k)
                m[b][k] = ((b >> (7 - k)) & 1) ? 0xFFFFFFFFu : 0u;
    }
};
constexpr BitMasks kBitMasks;

// Expands n bits of s from bit `sx` on into one of two words each.
VELUMBRA_WIDE_LOOP
void ExpandBits(std::uint32_t* __restrict out, const std::uint8_t* __restrict s, int sx, int n, std::uint32_t one,
                std::uint32_t zero)
{
    const std::uint32_t diff = one ^ zero;
    int i = 0, q = sx;
    for (; i < n && (q & 7) != 0; ++i, ++q)
        out[i] = ((s[q >> 3] >> (7 - (q & 7))) & 1) ? one : zero;
    for (; i + 8 <= n; i += 8, q += 8) {
        const std::uint32_t* m = kBitMasks.m[s[q >> 3]];
        for (int k = 0; k < 8; ++k)
            out[i + k] = zero ^ (diff & m[k]);
    }
    for (; i < n; ++i, ++q)
        out[i] = ((s[q >> 3] >> (7 - (q & 7))) & 1) ? one : zero;
}

// Copies n bits of a source row from bit sx on into out, starting at bit
// `off` of out[0]. Bits of out before `off` and past the end are don't-care:
// the combine masks them off. Source bytes outside [0, srcBytes) read as 0.
void RealignBits(std::uint8_t* out, const std::uint8_t* s, int srcBytes, int sx, int off, int n)
{
    auto get = [&](int b) -> unsigned { return b >= 0 && b < srcBytes ? s[b] : 0u; };
    const int nbytes = (off + n + 7) >> 3;
    const int base = sx - off; // source bit that lands on out bit 0
    for (int j = 0; j < nbytes; ++j) {
        const int at = base + 8 * j;
        const int b = at >> 3; // floor, also for a negative position
        const int r = at & 7;
        const unsigned v = (get(b) << 8) | get(b + 1);
        out[j] = std::uint8_t(v >> (8 - r));
    }
}

// Whether rows w words wide follow one another without a gap in both.
bool Contiguous(const ColorSurface& a, int w, const ColorSurface& b)
{
    return a.stride == std::ptrdiff_t(w) * 4 && b.stride == a.stride;
}

// Scratch rows, reused across calls; one set a thread, for the threads a
// large transfer is spread over.
std::vector<std::uint32_t>& ColorScratch(int n)
{
    thread_local std::vector<std::uint32_t> row;
    if (int(row.size()) < n)
        row.resize(std::size_t(n));
    return row;
}

std::vector<std::uint8_t>& MonoScratch(int nbytes)
{
    thread_local std::vector<std::uint8_t> row;
    if (int(row.size()) < nbytes)
        row.resize(std::size_t(nbytes));
    return row;
}

} // namespace

void StreamingStoresDone()
{
#if defined(VELUMBRA_STREAMING_STORES)
    _mm_sfence();
#endif
}

namespace {

// Negative: the last-level cache's size.
std::atomic<std::int64_t> g_streamFrom{-1};

} // namespace

void StreamWritesFrom(std::int64_t bytes)
{
    g_streamFrom.store(bytes < 0 ? -1 : bytes, std::memory_order_relaxed);
}

Stores StoresFor(std::int64_t bytesWritten)
{
#if defined(VELUMBRA_STREAMING_STORES)
    static const std::int64_t cache = LastLevelCacheBytes();
    const std::int64_t set = g_streamFrom.load(std::memory_order_relaxed);
    return bytesWritten > (set < 0 ? cache : set) ? Stores::Streaming : Stores::Cached;
#else
    (void)bytesWritten;
    return Stores::Cached;
#endif
}

void BlitColorToColor(const ColorSurface& dst, int dx, int dy, const ColorSurface& src, int sx, int sy, int w,
                      int h, RasterOp op, Stores stores)
{
    const bool sameRows = dst.bits == src.bits;
#if defined(VELUMBRA_STREAMING_STORES)
    if (stores == Stores::Streaming && !sameRows) {
        if (Contiguous(dst, w, src))
            StreamColorSpan(op, dst.Row(dy) + dx, src.Row(sy) + sx, w * h, Reach{0, true});
        else
            for (int y = 0; y < h; ++y)
                StreamColorSpan(op, dst.Row(dy + y) + dx, src.Row(sy + y) + sx, w, RowReach(y, h, dst, src));
        return;
    }
#else
    (void)stores;
#endif
    const ColorSpanFn fn = ColorSpanFor(op);
    if (sameRows) {
        // Source and destination may overlap on one surface: read the whole
        // block before writing any of it.
        std::vector<std::uint32_t> block(std::size_t(w) * std::size_t(h));
        for (int y = 0; y < h; ++y)
            std::memcpy(block.data() + std::size_t(y) * w, src.Row(sy + y) + sx, std::size_t(w) * 4);
        for (int y = 0; y < h; ++y)
            fn(dst.Row(dy + y) + dx, block.data() + std::size_t(y) * w, w);
        return;
    }
    // Rows that follow one another in both surfaces (a whole tile onto a
    // whole tile) run as one span.
    if (Contiguous(dst, w, src)) {
        fn(dst.Row(dy) + dx, src.Row(sy) + sx, w * h);
        return;
    }
    for (int y = 0; y < h; ++y)
        fn(dst.Row(dy + y) + dx, src.Row(sy + y) + sx, w);
}

void BlitJoinedToColor(const ColorSurface& dst, int dx, int dy, const ColorSurface& left, int lx, int ly,
                       const ColorSurface& right, int rx, int ry, int split, int w, int h, RasterOp op,
                       Stores stores, const ColorSurface* base)
{
#if defined(VELUMBRA_STREAMING_STORES)
    if (stores == Stores::Streaming) {
        // The spans fetch ahead along the wider source; the narrower gives
        // a few words of each row, every one in a cache line of its own,
        // which are fetched some rows ahead here: waited for one by one,
        // they held a copy one pixel right to a third of memcpy.
        const ColorSurface& from = base ? *base : dst;
        const bool leftWide = split >= w - split;
        const ColorSurface& wide = leftWide ? left : right;
        auto narrow = [&](int y) { return leftWide ? right.Row(ry + y) + rx : left.Row(ly + y) + lx + split - 1; };
        constexpr int kRowsAhead = 8;
        for (int y = 0; y < std::min(h, kRowsAhead); ++y)
            _mm_prefetch(reinterpret_cast<const char*>(narrow(y)), _MM_HINT_T0);
        for (int y = 0; y < h; ++y) {
            if (y + kRowsAhead < h)
                _mm_prefetch(reinterpret_cast<const char*>(narrow(y + kRowsAhead)), _MM_HINT_T0);
            const JoinedRow row{left.Row(ly + y) + lx, right.Row(ry + y) + rx, split, leftWide};
            StreamRow(op, dst.Row(dy + y) + dx, from.Row(dy + y) + dx, row, w, RowReach(y, h, from, wide));
        }
        return;
    }
#else
    (void)stores;
#endif
    for (int y = 0; y < h; ++y) {
        std::uint32_t* d = dst.Row(dy + y) + dx;
        const std::uint32_t* l = left.Row(ly + y) + lx;
        const std::uint32_t* r = right.Row(ry + y) + rx;
        if (base) {
            const OntoSpanFn fn = op == RasterOp::And ? AndOntoSpan : XorOntoSpan;
            const std::uint32_t* a = base->Row(dy + y) + dx;
            fn(d, a, l, split);
            fn(d + split, a + split, r, w - split);
        } else {
            const ColorSpanFn fn = ColorSpanFor(op);
            fn(d, l, split);
            fn(d + split, r, w - split);
        }
    }
}

void BlitColorToColorOnto(const ColorSurface& dst, int dx, int dy, const ColorSurface& base,
                          const ColorSurface& src, int sx, int sy, int w, int h, RasterOp op, Stores stores)
{
#if defined(VELUMBRA_STREAMING_STORES)
    if (stores == Stores::Streaming) {
        if (Contiguous(dst, w, src) && Contiguous(dst, w, base))
            StreamOntoSpan(op, dst.Row(dy) + dx, base.Row(dy) + dx, src.Row(sy) + sx, w * h, Reach{0, true});
        else
            for (int y = 0; y < h; ++y)
                StreamOntoSpan(op, dst.Row(dy + y) + dx, base.Row(dy + y) + dx, src.Row(sy + y) + sx, w,
                               RowReach(y, h, base, src));
        return;
    }
#else
    (void)stores;
#endif
    const OntoSpanFn fn = op == RasterOp::And ? AndOntoSpan : XorOntoSpan;
    if (Contiguous(dst, w, src) && Contiguous(dst, w, base)) {
        fn(dst.Row(dy) + dx, base.Row(dy) + dx, src.Row(sy) + sx, w * h);
        return;
    }
    for (int y = 0; y < h; ++y)
        fn(dst.Row(dy + y) + dx, base.Row(dy + y) + dx, src.Row(sy + y) + sx, w);
}

void BlitColorToMono(const MonoSurface& dst, int dx, int dy, const ColorSurface& src, int sx, int sy, int w, int h,
                     std::uint32_t keyStored, RasterOp op)
{
    const MonoOps ops = MonoOpsFor(op);
    const std::uint32_t key = keyStored & kColorBits;
    const int off = dx & 7;
    const int nbytes = (off + w + 7) >> 3;
    std::vector<std::uint8_t>& packed = MonoScratch(nbytes);
    for (int y = 0; y < h; ++y) {
        packed[0] = 0;
        packed[std::size_t(nbytes - 1)] = 0;
        PackKeyBits(packed.data(), src.Row(sy + y) + sx, off, w, key);
        CombineMonoRow(dst.Row(dy + y), packed.data(), dx, w, ops);
    }
}

void BlitMonoToColor(const ColorSurface& dst, int dx, int dy, const MonoSurface& src, int sx, int sy, int w, int h,
                     std::uint32_t oneStored, std::uint32_t zeroStored, RasterOp op)
{
    const ColorSpanFn fn = ColorSpanFor(op);
    const std::uint32_t one = oneStored | kOpaque;
    const std::uint32_t zero = zeroStored | kOpaque;
    if (op == RasterOp::Copy || op == RasterOp::NotCopy) {
        // Nothing of the destination is read: expand straight into it.
        const bool invert = op == RasterOp::NotCopy;
        const std::uint32_t o = invert ? ~one | kOpaque : one;
        const std::uint32_t z = invert ? ~zero | kOpaque : zero;
        for (int y = 0; y < h; ++y)
            ExpandBits(dst.Row(dy + y) + dx, src.Row(sy + y), sx, w, o, z);
        return;
    }
    std::vector<std::uint32_t>& row = ColorScratch(w);
    for (int y = 0; y < h; ++y) {
        ExpandBits(row.data(), src.Row(sy + y), sx, w, one, zero);
        fn(dst.Row(dy + y) + dx, row.data(), w);
    }
}

void BlitMonoToMono(const MonoSurface& dst, int dx, int dy, const MonoSurface& src, int sx, int sy, int w, int h,
                    RasterOp op)
{
    const MonoOps ops = MonoOpsFor(op);
    const int off = dx & 7;
    const int nbytes = (off + w + 7) >> 3;
    const int srcBytes = (src.width + 7) >> 3;
    // Rows of one surface may overlap; realign the whole block first.
    std::vector<std::uint8_t> block(std::size_t(nbytes) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        RealignBits(block.data() + std::size_t(y) * nbytes, src.Row(sy + y), srcBytes, sx, off, w);
    for (int y = 0; y < h; ++y)
        CombineMonoRow(dst.Row(dy + y), block.data() + std::size_t(y) * nbytes, dx, w, ops);
}

void FillRect(const ColorSurface& dst, int x, int y, int w, int h, std::uint32_t stored)
{
    const std::uint32_t v = stored | kOpaque;
    for (int r = 0; r < h; ++r)
        std::fill_n(dst.Row(y + r) + x, w, v);
}

void InvertRect(const ColorSurface& dst, int x, int y, int w, int h)
{
    for (int r = 0; r < h; ++r) {
        std::uint32_t* d = dst.Row(y + r) + x;
        for (int i = 0; i < w; ++i)
            d[i] ^= kColorBits;
    }
}

} // namespace tk
