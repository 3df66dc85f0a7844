// SPDX-License-Identifier: MIT
#include "toolkit/tilecopy.h"

#include "toolkit/internal/tiledimage.h"

#include <cstring>
#include <new>

namespace tk {

// Reads a picture out tile by tile and builds one up the same way, both on top of TiledImage. For
// reading, WorkOut or WorkOutBlock realises pending tiles first, WorkedOut tells whether any
// remain, and ViewTile then exposes a tile's memory without copying it. For building,
// PictureBuilder fills tiles as solid, copied or shared, turns running out of memory into a false
// return, and hands over the result through Picture.
void WorkOut(const StdPicture& p)
{
    if (!WorkedOut(p))
        p.Tiles().Realise(p.Tiles().Rect());
}

void WorkOutBlock(const StdPicture& p, const QRect& r)
{
    // Clipped to the picture, so a block wholly outside it does nothing.
    const QRect block = p.Tiles().Rect() & r;
    if (!block.isEmpty())
        p.Tiles().Realise(block);
}

bool WorkedOut(const StdPicture& p)
{
    const TiledImage& t = p.Tiles();
    for (int i = 0; i < t.TileCount(); ++i)
        if (t.Pending(i))
            return false;
    return true;
}

int TileCount(const StdPicture& p)
{
    return p.Tiles().TileCount();
}

TileView ViewTile(const StdPicture& p, int i)
{
    const TiledImage& t = p.Tiles();
    TileView v;
    v.rect = t.TileRect(i);
    v.serial = t.Serial(i);
    v.solid = t.Solid(i, v.word);
    const ColorSurface s = t.Read(i);
    v.bits = s.bits;
    v.stride = s.stride;
    return v;
}

struct PictureBuilder::Impl {
    TiledImage tiles;
};

PictureBuilder::PictureBuilder(int w, int h, std::uint32_t word) : d_(std::make_unique<Impl>())
{
    // A failed allocation leaves an empty image, which callers find through IsNull instead of an
    // exception.
    try {
        d_->tiles = TiledImage(w, h, word);
    } catch (const std::bad_alloc&) {
        d_->tiles = TiledImage();
    }
}

PictureBuilder::~PictureBuilder() = default;
PictureBuilder::PictureBuilder(PictureBuilder&&) noexcept = default;
PictureBuilder& PictureBuilder::operator=(PictureBuilder&&) noexcept = default;

bool PictureBuilder::IsNull() const
{
    return d_->tiles.IsNull();
}

int PictureBuilder::TileCount() const
{
    return d_->tiles.TileCount();
}

QRect PictureBuilder::TileRect(int i) const
{
    return d_->tiles.TileRect(i);
}

bool PictureBuilder::Solid(int i, std::uint32_t word)
{
    // The buffer is obtained before the tile is touched, so a failure here leaves the old tile in
    // place.
    const TiledImage::SolidBuffer b = d_->tiles.SolidFor(i, word);
    if (TiledImage::IsNull(b))
        return false;
    try {
        d_->tiles.PutSolid(i, b);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool PictureBuilder::Pixels(int i, const std::uint32_t* bits, std::ptrdiff_t stride)
{
    ColorSurface s;
    try {
        // The loop below replaces each row in full, so the old pixels need not be kept.
        s = d_->tiles.Write(i, Contents::Overwrite);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!s.bits)
        return false;
    const auto* from = reinterpret_cast<const char*>(bits);
    // The stride counts bytes, so the source advances by char pointer; only width * 4 bytes of a
    // row are copied, never its padding.
    for (int y = 0; y < s.height; ++y)
        std::memcpy(s.Row(y), from + std::ptrdiff_t(y) * stride, std::size_t(s.width) * 4);
    return true;
}

bool PictureBuilder::Same(int i, const PictureBuilder& from, int j)
{
    const TiledImage& src = from.d_->tiles;
    // Edge tiles can be smaller than others, so sizes are compared before sharing.
    if (src.TileRect(j).size() != d_->tiles.TileRect(i).size())
        return false;
    try {
        d_->tiles.Share(i, src, j);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

StdPicture PictureBuilder::Picture() const
{
    return StdPicture(d_->tiles);
}

} // namespace tk
