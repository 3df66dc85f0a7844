// SPDX-License-Identifier: MIT
#include "maskbuild/softedge.h"

#include "maskbuild/picturememory.h"
#include "toolkit/pixelruns.h"

#include <algorithm>
#include <new>

namespace ModBitmap {

using namespace tk;

namespace {

int Channel(Color c, int i)
{
    return int((c >> (8 * i)) & 0xFFu);
}

// The least 8-bit alpha that lets one channel reach p from k: the share of
// the way from k to the end of the range (0 or 255) that p lies, rounded
// up so that the un-mixed colour stays within the range.
int AlphaFor(int p, int k)
{
    if (p > k)
        return (255 * (p - k) + (255 - k) - 1) / (255 - k); // k < 255 here
    if (p < k)
        return (255 * (k - p) + k - 1) / k; // k > 0 here
    return 0;
}

// k + (p - k) * 255 / a, to the nearest, halves away from k.
int UnmixChannel(int p, int k, int a)
{
    const int num = 2 * 255 * (p - k);
    const int q = num >= 0 ? (num + a) / (2 * a) : -((-num + a) / (2 * a));
    return std::clamp(k + q, 0, 255);
}

} // namespace

Unmixed UnmixFromKey(Color pixel, Color key)
{
    int a = 0;
    for (int i = 0; i < 3; ++i)
        a = std::max(a, AlphaFor(Channel(pixel, i), Channel(key, i)));
    if (a == 0)
        return Unmixed{0, key & 0x00FFFFFFu};
    Color c = 0;
    for (int i = 0; i < 3; ++i)
        c |= Color(UnmixChannel(Channel(pixel, i), Channel(key, i), a)) << (8 * i);
    return Unmixed{a, c};
}

void SoftRow(const std::uint32_t* in, const PixelClass* cls, std::uint32_t* out, int n, Color key)
{
    const std::uint32_t clear = ToStored(key) & 0x00FFFFFFu;
    for (int x = 0; x < n; ++x) {
        switch (cls[x]) {
        case PixelClass::Key: out[x] = clear; break;
        case PixelClass::Soft: {
            const Unmixed u = UnmixFromKey(FromStored(in[x]), key);
            out[x] = (std::uint32_t(u.alpha) << 24) | (ToStored(u.color) & 0x00FFFFFFu);
            break;
        }
        default: out[x] = in[x] | kOpaque; break;
        }
    }
}

QImage SoftCutOut(const StdPicture& picture, const KeyClasses& classes, Color key)
{
    const int w = picture.Width(), h = picture.Height();
    if (picture.IsEmpty() || classes.Width() != w || classes.Height() != h)
        return QImage();
    QImage out = WritableImage(QImage(), w, h, QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    auto* words = reinterpret_cast<std::uint32_t*>(out.bits());
    const std::size_t stride = std::size_t(w);
    try {
        ForEachRun(picture, QRect(0, 0, w, h), Spread::OverThreads, [&](std::size_t, const PixelRun& run) {
            SoftRow(run.words, classes.Row(run.y) + run.x,
                    words + std::size_t(run.y) * stride + std::size_t(run.x), run.n, key);
        });
    } catch (const std::bad_alloc&) {
        return QImage();
    }
    return out;
}

} // namespace ModBitmap
