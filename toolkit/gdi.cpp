// SPDX-License-Identifier: MIT
#include "toolkit/gdi.h"

#include "toolkit/internal/keptimage.h"
#include "toolkit/internal/paneldevice.h"
#include "toolkit/internal/parallel.h"
#include "toolkit/internal/rasterops.h"
#include "toolkit/limits.h"
#include "toolkit/transferlog.h"

#include <QRect>

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

namespace tk {

namespace {

// Keeps devices and monochrome bitmaps in one process-wide registry and moves pixel blocks between
// them. BitBlt resolves both handles, clips the block once, and passes the transfer to Carry
// through Announce; Carry then picks the routine for the pair of surfaces. A device names its
// bitmap by handle, and the bitmap's selectedInto points back, so SelectObject, DeleteObject and
// DeleteDC must keep the two in step. The registry takes no lock of its own, so callers must not
// change it from several threads at once.
struct MonoBitmap {
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
    std::vector<std::uint8_t> bits;
    HDC selectedInto = 0;
    bool stock = false;

    MonoSurface Surface() { return MonoSurface{bits.data(), stride, width, height}; }
};

// What a handle to a device stands for. `panel` decides the kind: when it is set, `bitmap` stays 0
// and the image belongs to someone else.
struct Device {
    KeptImage* panel = nullptr; // null for a memory device
    HBITMAP bitmap = 0;         // memory devices only
    Color back = kWhite;
    Color text = kBlack;
};

struct Registry {
    std::unordered_map<HDC, Device> devices;
    std::unordered_map<HGDIOBJ, MonoBitmap> bitmaps;
    // Handles come from one counter so that no value is ever reused.
    std::uintptr_t next = 0x10;

    // Adds before returning, so the first handle is 0x14 and 0 stays free to mean none.
    std::uintptr_t NewHandle() { return next += 4; }
};

Registry& Reg()
{
    static Registry r;
    return r;
}

// The pointer stays good while other devices are added, since unordered_map does not move its
// elements; erasing this device ends it.
Device* FindDevice(HDC dc)
{
    if (dc == 0)
        return nullptr;
    auto it = Reg().devices.find(dc);
    return it == Reg().devices.end() ? nullptr : &it->second;
}

MonoBitmap* FindBitmap(HGDIOBJ obj)
{
    if (obj == 0)
        return nullptr;
    auto it = Reg().bitmaps.find(obj);
    return it == Reg().bitmaps.end() ? nullptr : &it->second;
}

// Makes a bitmap with all bits 0 and rows padded to whole bytes: 9 pixels take a stride of 2.
// Callers check the size first.
HBITMAP NewMonoBitmap(int w, int h, bool stock)
{
    MonoBitmap bmp;
    bmp.width = w;
    bmp.height = h;
    bmp.stride = (std::ptrdiff_t(w) + 7) / 8;
    bmp.stock = stock;
    // The registry's entry needs memory too: without it there is no bitmap.
    try {
        bmp.bits.assign(std::size_t(bmp.stride) * std::size_t(h), 0);
        const HBITMAP handle = Reg().NewHandle();
        Reg().bitmaps.emplace(handle, std::move(bmp));
        return handle;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// Made on first use; tried again by the next device when memory ran short.
HBITMAP StockBitmap()
{
    static HBITMAP stock = 0;
    if (stock == 0)
        stock = NewMonoBitmap(1, 1, true);
    return stock;
}

// On false `op` is left unset, so the caller must not read it.
bool ToRasterOp(std::uint32_t rop, RasterOp& op)
{
    switch (rop) {
    case SRCCOPY: op = RasterOp::Copy; return true;
    case SRCAND: op = RasterOp::And; return true;
    case SRCINVERT: op = RasterOp::Xor; return true;
    case NOTSRCCOPY: op = RasterOp::NotCopy; return true;
    default: return false;
    }
}

// A clipped block: destination corner, source corner and the size common to both. It fits in int
// because it lies inside both surfaces.
struct Block {
    int dx, dy, sx, sy, w, h;
};

// Clips the block to both surfaces, in 64-bit so that no sum overflows.
// Returns false when nothing is left.
bool ClipBlock(int dstW, int dstH, int srcW, int srcH, long long x, long long y, long long w, long long h,
               long long sx, long long sy, Block& out)
{
    if (w <= 0 || h <= 0)
        return false;
    // Cutting one side moves the other by as much, to keep pixels paired: x = -3, w = 10, sx = 0
    // becomes x = 0, w = 7, sx = 3. The source checks below do the reverse, and can only raise x
    // and y, so these stay at 0 or more.
    if (x < 0) {
        sx -= x;
        w += x;
        x = 0;
    }
    if (y < 0) {
        sy -= y;
        h += y;
        y = 0;
    }
    if (sx < 0) {
        x -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        y -= sy;
        h += sy;
        sy = 0;
    }
    // The far edges come last, since they depend on the corners settled above. A block wholly
    // outside gives a width or height of 0 or less.
    w = std::min({w, dstW - x, srcW - sx});
    h = std::min({h, dstH - y, srcH - sy});
    if (w <= 0 || h <= 0)
        return false;
    out = Block{int(x), int(y), int(sx), int(sy), int(w), int(h)};
    return true;
}

int DeviceWidth(const Device& d, const MonoBitmap* bmp)
{
    return d.panel ? d.panel->Width() : bmp->width;
}

int DeviceHeight(const Device& d, const MonoBitmap* bmp)
{
    return d.panel ? d.panel->Height() : bmp->height;
}

// Colour source onto a monochrome bitmap, tile by tile. Callers must clip.
// Each band of tile rows writes its own rows of the bitmap, so the bands can
// go to different threads; tiles side by side share bytes at their edges.
void ColorToMono(MonoBitmap& dst, const Block& b, const TiledImage& src, std::uint32_t key, RasterOp op)
{
    const QRect from(b.sx, b.sy, b.w, b.h);
    const int side = src.TileSide();
    const int firstBand = from.top() / side;
    // bottom() is the last row inside the rectangle, hence the + 1: with a side of 64, rows 60 to
    // 69 touch bands 0 and 1, so 2 bands.
    const int bands = from.bottom() / side - firstBand + 1;
    ForEachInParallel(std::size_t(bands), std::int64_t(b.w) * b.h, [&](std::size_t k) {
        const int top = (firstBand + int(k)) * side;
        const QRect band = from & QRect(from.x(), top, from.width(), side);
        src.ForEachTile(band, [&](int u, const QRect& part) {
            // A part is in the source image's coordinates: less the block's source corner it gives
            // the place in the bitmap, less the tile's corner the place in the tile.
            const QPoint at = src.TileRect(u).topLeft();
            BlitColorToMono(dst.Surface(), b.dx + part.x() - b.sx, b.dy + part.y() - b.sy, src.Read(u),
                            part.x() - at.x(), part.y() - at.y(), part.width(), part.height(), key, op);
        });
    });
}

// The transfer itself, once clipped: between panels, from or to a
// monochrome bitmap, or between two bitmaps.
bool Carry(Device& dd, MonoBitmap* dbmp, Device& sd, MonoBitmap* sbmp, const Block& b, RasterOp op)
{
    // The order of the tests matters: after the first, one panel means the other side is a bitmap,
    // so the pointer used below is not null. Colours go through ToStored to match the form of the
    // panel's pixels.
    const QRect to(b.dx, b.dy, b.w, b.h);
    const QPoint from(b.sx, b.sy);
    if (dd.panel && sd.panel)
        return dd.panel->Combine(to, sd.panel->Tiles(), from, op);
    if (dd.panel)
        return dd.panel->CombineMono(to, sbmp->Surface(), from, ToStored(dd.back), ToStored(dd.text), op);
    if (sd.panel) {
        ColorToMono(*dbmp, b, sd.panel->Tiles(), ToStored(sd.back), op);
        return true;
    }
    // Its copy of the source block is all the memory it needs, had before
    // anything is written: without it the bitmap stays as it was.
    try {
        BlitMonoToMono(dbmp->Surface(), b.dx, b.dy, sbmp->Surface(), b.sx, b.sy, b.w, b.h, op);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace

bool BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, std::uint32_t rop)
{
    RasterOp op;
    if (!ToRasterOp(rop, op))
        return false;
    Device* dd = FindDevice(dest);
    Device* sd = FindDevice(src);
    if (!dd || !sd)
        return false;
    // Stays null for a panel, whose size and pixels come from the image instead. A memory device
    // without a live bitmap ends the call.
    MonoBitmap* dbmp = dd->panel ? nullptr : FindBitmap(dd->bitmap);
    MonoBitmap* sbmp = sd->panel ? nullptr : FindBitmap(sd->bitmap);
    if ((!dd->panel && !dbmp) || (!sd->panel && !sbmp))
        return false;

    // Clipped once, here; an empty block touches nothing.
    Block b;
    // Clipping comes before the announcement, so a transfer that is refused or empty is never
    // announced, and the announced rectangle is the clipped one.
    if (!ClipBlock(DeviceWidth(*dd, dbmp), DeviceHeight(*dd, dbmp), DeviceWidth(*sd, sbmp),
                   DeviceHeight(*sd, sbmp), x, y, w, h, sx, sy, b))
        return false;
    const QRect to(b.dx, b.dy, b.w, b.h);
    const QPoint from(b.sx, b.sy);
    Transfer t;
    // Null marks a memory device on that side of the transfer.
    t.dest = dd->panel ? &dd->panel->Screen() : nullptr;
    t.source = sd->panel ? &sd->panel->Screen() : nullptr;
    t.rect = to;
    t.from = from;
    t.rop = rop;
    return Announce(t, [&] { return Carry(*dd, dbmp, *sd, sbmp, b, op); });
}

// `dc` is only checked for being alive; nothing is copied from it. Each new device starts with the
// shared stock bitmap, so SelectObject has an object to return from the first call on.
HDC CreateCompatibleDC(HDC dc)
{
    if (dc != 0 && !FindDevice(dc))
        return 0;
    const HBITMAP stock = StockBitmap();
    if (!stock)
        return 0;
    Device d;
    d.bitmap = stock;
    try {
        const HDC h = Reg().NewHandle();
        Reg().devices.emplace(h, d);
        return h;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

HBITMAP CreateBitmap(int w, int h, unsigned planes, unsigned bitsPerPixel, const void* bits)
{
    if (w <= 0 || h <= 0 || planes != 1 || bitsPerPixel != 1)
        return 0;
    // No picture is larger than a panel may be.
    if (w > kMaxSide || h > kMaxSide || std::int64_t(w) * h > kMaxPixels)
        return 0;
    const HBITMAP hb = NewMonoBitmap(w, h, false);
    MonoBitmap* bmp = FindBitmap(hb);
    if (bmp && bits) {
        const auto* in = static_cast<const std::uint8_t*>(bits);
        // Input rows are padded to 16 bits, the bitmap's only to 8: at 17 pixels a row is read
        // every 4 bytes and 3 of them are kept.
        const std::ptrdiff_t inStride = ((std::ptrdiff_t(w) + 15) / 16) * 2;
        for (int row = 0; row < h; ++row)
            std::memcpy(bmp->bits.data() + row * bmp->stride, in + row * inStride, std::size_t(bmp->stride));
    }
    return hb;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj)
{
    Device* d = FindDevice(dc);
    MonoBitmap* bmp = FindBitmap(obj);
    if (!d || d->panel || !bmp)
        return 0;
    // Must precede the check below, which would refuse a bitmap already selected into this same
    // device.
    if (d->bitmap == obj)
        return obj;
    // A bitmap lives in one device at a time; the stock bitmap in any number.
    if (!bmp->stock && bmp->selectedInto != 0)
        return 0;
    // The old bitmap is released only after every check has passed, so a failed call changes
    // nothing. Once released, it can be selected elsewhere or deleted.
    const HGDIOBJ previous = d->bitmap;
    if (MonoBitmap* old = FindBitmap(previous); old && !old->stock)
        old->selectedInto = 0;
    d->bitmap = obj;
    if (!bmp->stock)
        bmp->selectedInto = dc;
    return previous;
}

bool DeleteObject(HGDIOBJ obj)
{
    MonoBitmap* bmp = FindBitmap(obj);
    if (!bmp)
        return false;
    // Reports success but keeps the bitmap, which other devices may still hold and new ones will
    // start with.
    if (bmp->stock)
        return true;
    if (bmp->selectedInto != 0)
        return false;
    Reg().bitmaps.erase(obj);
    return true;
}

bool DeleteDC(HDC dc)
{
    Device* d = FindDevice(dc);
    if (!d || d->panel)
        return false;
    // The device's bitmap outlives it: it is only marked free, and the caller must still delete
    // it.
    if (MonoBitmap* bmp = FindBitmap(d->bitmap); bmp && !bmp->stock)
        bmp->selectedInto = 0;
    Reg().devices.erase(dc);
    return true;
}

Color SetBkColor(HDC dc, Color c)
{
    Device* d = FindDevice(dc);
    if (!d)
        return CLR_INVALID;
    const Color previous = d->back;
    // Keeping 24 bits means a stored colour can never equal CLR_INVALID, so the getters' failure
    // value stays distinct.
    d->back = c & 0xFFFFFFu;
    return previous;
}

Color SetTextColor(HDC dc, Color c)
{
    Device* d = FindDevice(dc);
    if (!d)
        return CLR_INVALID;
    const Color previous = d->text;
    d->text = c & 0xFFFFFFu;
    return previous;
}

Color GetBkColor(HDC dc)
{
    const Device* d = FindDevice(dc);
    return d ? d->back : CLR_INVALID;
}

Color GetTextColor(HDC dc)
{
    const Device* d = FindDevice(dc);
    return d ? d->text : CLR_INVALID;
}

int LiveMemoryDevices()
{
    return int(std::count_if(Reg().devices.begin(), Reg().devices.end(),
                             [](const auto& kv) { return kv.second.panel == nullptr; }));
}

// Leaves out the stock bitmap, which is never deleted and would otherwise look like a leak.
int LiveBitmaps()
{
    return int(std::count_if(Reg().bitmaps.begin(), Reg().bitmaps.end(),
                             [](const auto& kv) { return !kv.second.stock; }));
}

int MonoPixel(HBITMAP bmp, int x, int y)
{
    // -1 marks an unknown handle or a point outside, apart from the pixel values 0 and 1.
    MonoBitmap* b = FindBitmap(bmp);
    if (!b || x < 0 || y < 0 || x >= b->width || y >= b->height)
        return -1;
    return b->Surface().At(x, y) ? 1 : 0;
}

// Stores the pointer without taking ownership, so the image must outlive the handle or be released
// first with ReleasePanelDevice. Running out of memory raises std::bad_alloc here instead of
// giving 0.
HDC RegisterPanelDevice(KeptImage* image, Color back, Color fore)
{
    const HDC h = Reg().NewHandle();
    Device d;
    d.panel = image;
    d.back = back & 0xFFFFFFu;
    d.text = fore & 0xFFFFFFu;
    Reg().devices.emplace(h, d);
    return h;
}

// Counterpart of DeleteDC, which refuses panel devices; this one ignores memory devices. The image
// itself is left alone.
void ReleasePanelDevice(HDC dc)
{
    if (Device* d = FindDevice(dc); d && d->panel)
        Reg().devices.erase(dc);
}

// Replaces both colours at once, including those set through SetBkColor and SetTextColor; later
// transfers use the new pair.
void SetPanelDeviceColors(HDC dc, Color back, Color fore)
{
    if (Device* d = FindDevice(dc); d && d->panel) {
        d->back = back & 0xFFFFFFu;
        d->text = fore & 0xFFFFFFu;
    }
}

} // namespace tk
