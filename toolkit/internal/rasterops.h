// SPDX-License-Identifier: MIT
#pragma once
// Pixel loops behind the block transfer and the panels' box drawing.
//
// Every function here works on a rectangle that lies wholly inside the
// surfaces it touches: callers must clip. Loops walk row pointers with a
// stride; the operation is chosen once, outside the loop.

#include "toolkit/internal/private.h"

#include <cstddef>
#include <cstdint>

namespace tk {

enum class RasterOp { Copy, And, Xor, NotCopy };

// A 32-bit surface of Format_RGB32 words. The fourth byte is always 0xFF on
// entry and stays so on exit.
struct ColorSurface {
    std::uint32_t* bits = nullptr;
    std::ptrdiff_t stride = 0; // in bytes
    int width = 0;
    int height = 0;

    std::uint32_t* Row(int y) const
    {
        return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(bits) + y * stride);
    }
};

// A 1-bit surface. Bit order: the leftmost pixel of each byte is its most
// significant bit (x = 0 is bit 7 of byte 0).
struct MonoSurface {
    std::uint8_t* bits = nullptr;
    std::ptrdiff_t stride = 0; // in bytes
    int width = 0;
    int height = 0;

    std::uint8_t* Row(int y) const { return bits + y * stride; }
    bool At(int x, int y) const { return (Row(y)[x >> 3] >> (7 - (x & 7))) & 1; }
};

// How the colour transfers write. Streaming stores go around the caches
// straight to memory: for a batch that writes more than the last-level
// cache holds, what they write would be evicted unread anyway, and they
// spare reading each destination line before writing it. The result is the
// same either way, bit for bit.
enum class Stores { Cached, Streaming };

// Streaming stores are weakly ordered: this makes those of the calling
// thread seen by every thread before anything it stores next. Called once
// a destination written with Stores::Streaming is done, before it is
// handed on (before the flag that says so is set).
void StreamingStoresDone();

// Streaming when a batch writes more bytes than the last-level cache holds.
Stores StoresFor(std::int64_t bytesWritten);
// For tests, which use small pictures: batches writing more than `bytes`
// stream; a negative value gives the last-level cache's size again. Builds
// without streaming stores write through the cache whatever is set.
void StreamWritesFrom(std::int64_t bytes);

void BlitColorToColor(const ColorSurface& dst, int dx, int dy, const ColorSurface& src, int sx, int sy, int w,
                      int h, RasterOp op, Stores stores = Stores::Cached);

// dst = base op src, for And and Xor, with base read at dst's coordinates:
// a shared block combines straight into a fresh one without being copied
// first. base and dst are different surfaces.
void BlitColorToColorOnto(const ColorSurface& dst, int dx, int dy, const ColorSurface& base,
                          const ColorSurface& src, int sx, int sy, int w, int h, RasterOp op,
                          Stores stores = Stores::Cached);

// BlitColorToColor (or, with `base`, BlitColorToColorOnto) for a block
// whose rows each join two sources side by side: the first `split` words of
// a row come from `left` at (lx, ly + row), the other w - split from
// `right` at (rx, ry + row). A block shifted across tile edges is written
// so a row at a time, each destination line once, as streaming stores
// want. The sources are not dst.
void BlitJoinedToColor(const ColorSurface& dst, int dx, int dy, const ColorSurface& left, int lx, int ly,
                       const ColorSurface& right, int rx, int ry, int split, int w, int h, RasterOp op,
                       Stores stores, const ColorSurface* base = nullptr);

// A source word whose colour bits equal keyStored's becomes 1, any other 0.
void BlitColorToMono(const MonoSurface& dst, int dx, int dy, const ColorSurface& src, int sx, int sy, int w, int h,
                     std::uint32_t keyStored, RasterOp op);

// 1 becomes oneStored, 0 becomes zeroStored (both stored words).
void BlitMonoToColor(const ColorSurface& dst, int dx, int dy, const MonoSurface& src, int sx, int sy, int w, int h,
                     std::uint32_t oneStored, std::uint32_t zeroStored, RasterOp op);

void BlitMonoToMono(const MonoSurface& dst, int dx, int dy, const MonoSurface& src, int sx, int sy, int w, int h,
                    RasterOp op);

void FillRect(const ColorSurface& dst, int x, int y, int w, int h, std::uint32_t stored);
void InvertRect(const ColorSurface& dst, int x, int y, int w, int h);

} // namespace tk
