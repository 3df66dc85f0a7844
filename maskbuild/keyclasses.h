// SPDX-License-Identifier: MIT
#pragma once
// What a key rule makes of each pixel of a picture, one byte a pixel, with
// how many pixels fell in each class. The masks, the soft export and the
// tolerance window's counts are all read off this plane.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ModBitmap {

enum class PixelClass : std::uint8_t {
    Opaque = 0,       // any other colour, and edge pixels kept
    Key = 1,          // transparent: the key, or an edge turned into key
    Soft = 2,         // an edge pixel given alpha in an export; opaque in the panels
    EnclosedKey = 3,  // near enough to the key, but cut off from the border: opaque
    EnclosedEdge = 4, // an edge pixel whose key is cut off from the border: opaque
};

// Whether the 1-bit panels make the pixel transparent.
constexpr bool Transparent(PixelClass c)
{
    return c == PixelClass::Key;
}

struct ClassCounts {
    std::int64_t pixels = 0;
    std::int64_t key = 0; // transparent
    std::int64_t soft = 0;
    std::int64_t enclosedKey = 0;
    std::int64_t enclosedEdge = 0;
    // Of the colours alone, whatever the tolerance and reach: pixels exactly
    // the key, and pixels within the edge distance of it (the key included).
    std::int64_t exact = 0;
    std::int64_t withinEdge = 0;
    // Opaque in the panels: everything not transparent.
    std::int64_t Kept() const { return pixels - key; }
    bool operator==(const ClassCounts&) const = default;
};

class KeyClasses {
public:
    KeyClasses() = default;
    // w x h, contents undefined; null when there is no memory for it.
    static KeyClasses Sized(int width, int height);
    // Made w x h, keeping its memory when it already is; false, and null,
    // when there is no memory for it.
    bool Resize(int width, int height);

    bool IsNull() const { return !plane_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    PixelClass* Row(int y) { return plane_.get() + std::size_t(y) * std::size_t(width_); }
    const PixelClass* Row(int y) const { return plane_.get() + std::size_t(y) * std::size_t(width_); }
    PixelClass At(int x, int y) const { return Row(y)[x]; }

    const ClassCounts& Counts() const { return counts_; }
    void SetCounts(const ClassCounts& counts) { counts_ = counts; }

private:
    struct Free {
        void operator()(PixelClass* p) const;
    };
    std::unique_ptr<PixelClass, Free> plane_;
    int width_ = 0, height_ = 0;
    ClassCounts counts_;
};

} // namespace ModBitmap
