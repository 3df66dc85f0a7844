// SPDX-License-Identifier: MIT
#pragma once
// A picture's tiles read out, to be written somewhere on another thread,
// and a picture built back from tiles read in.
//
// Reading happens off the interface thread while the panels go on
// changing: a picture never changes, and once its tiles are worked out
// their pixels are plain memory that a writer copies before it writes.

#include "toolkit/picture.h"

#include <QRect>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tk {

// Works out every tile of `p` whose pixels are still to be worked out,
// spread over the pool's threads. Interface thread; afterwards any thread
// may read the tiles.
void WorkOut(const StdPicture& p);
// Whether every tile's pixels are there (WorkOut has nothing to do).
bool WorkedOut(const StdPicture& p);
// WorkOut for the tiles that block r meets only, so that a large picture
// can be worked out a block at a time between events.
void WorkOutBlock(const StdPicture& p, const QRect& r);

// One tile as it is stored, for reading.
struct TileView {
    QRect rect; // in the picture
    const std::uint32_t* bits = nullptr;
    std::ptrdiff_t stride = 0; // in bytes
    std::uint64_t serial = 0;  // equal serials hold equal pixels
    bool solid = false;        // every word is `word`
    std::uint32_t word = 0;
    const std::uint32_t* Row(int y) const
    {
        return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const char*>(bits) + y * stride);
    }
};
// 0 for the empty picture.
int TileCount(const StdPicture& p);
// Tile i of a picture that is worked out; any thread.
TileView ViewTile(const StdPicture& p, int i);

// A w x h picture put together tile by tile. Interface thread: tile
// buffers are made there. Every call that needs memory returns false when
// none is left, and the picture built so far stays as it was.
class PictureBuilder {
public:
    // Every tile starts as `word`; null when no memory is left.
    PictureBuilder(int w, int h, std::uint32_t word);
    ~PictureBuilder();
    PictureBuilder(PictureBuilder&&) noexcept;
    PictureBuilder& operator=(PictureBuilder&&) noexcept;

    bool IsNull() const;
    int TileCount() const;
    QRect TileRect(int i) const;
    // Tile i becomes a solid tile of one word.
    bool Solid(int i, std::uint32_t word);
    // Tile i takes the rows at `bits` (its own size, `stride` bytes apart).
    bool Pixels(int i, const std::uint32_t* bits, std::ptrdiff_t stride);
    // Tile i shares tile j of `from` (which may be this builder); false
    // too when the two tiles differ in size.
    bool Same(int i, const PictureBuilder& from, int j);
    // The picture as built; the builder may still be shared from.
    StdPicture Picture() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace tk
