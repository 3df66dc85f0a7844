// SPDX-License-Identifier: MIT
#pragma once
// Block transfers between devices, after the Windows model: panel devices
// (a panel's kept image) and memory devices holding a monochrome bitmap.
// Handles are opaque; 0 means none, and a call on 0 or on a released handle
// has no effect.

#include "toolkit/color.h"

#include <cstdint>

namespace tk {

using HDC = std::uintptr_t;
using HGDIOBJ = std::uintptr_t;
using HBITMAP = HGDIOBJ;

inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;
inline constexpr std::uint32_t SRCAND = 0x008800C6;
inline constexpr std::uint32_t SRCINVERT = 0x00660046;
inline constexpr std::uint32_t NOTSRCCOPY = 0x00330008;

inline constexpr Color CLR_INVALID = 0xFFFFFFFF;

// Combines the w x h block at (sx, sy) of the source with the block at
// (x, y) of the destination, clipped to both devices. Colour to monochrome:
// source pixels equal to the source device's background colour become 1.
// Monochrome to colour: 1 becomes the destination's background colour, 0 its
// text colour. Returns false when nothing could be done.
bool BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, std::uint32_t rop);

// A memory device holding a 1 x 1 monochrome stock bitmap; 0 when there is
// no memory for it.
HDC CreateCompatibleDC(HDC dc);
// Only monochrome bitmaps (1 plane, 1 bit) within the panel limits are made;
// anything else, or no memory for it, gives 0.
// `bits`, when given, holds rows padded to 16 bits, most significant bit
// leftmost.
HBITMAP CreateBitmap(int w, int h, unsigned planes, unsigned bitsPerPixel, const void* bits);
// Returns the object the device held before, or 0 when the call fails.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
// A bitmap still selected into a device is not deleted.
bool DeleteObject(HGDIOBJ obj);
bool DeleteDC(HDC dc);
// Return the previous colour, or CLR_INVALID.
Color SetBkColor(HDC dc, Color c);
Color SetTextColor(HDC dc, Color c);
Color GetBkColor(HDC dc);
Color GetTextColor(HDC dc);

// Devices and bitmaps alive now, for checking that callers release theirs.
int LiveMemoryDevices();
int LiveBitmaps();

// Reads one pixel of a monochrome bitmap, for tests and diagnostics.
int MonoPixel(HBITMAP bmp, int x, int y);

} // namespace tk
