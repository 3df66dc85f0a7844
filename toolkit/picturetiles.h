// SPDX-License-Identifier: MIT
#pragma once
// Pictures kept over time (the states of an undo history): how to make them
// share tiles where their pixels agree, and what the tiles they hold cost.
//
// A panel rebuilt whole (the composite after a lift or a drop) gets fresh
// tiles with mostly the same pixels as before; a picture taken before then
// would keep the old ones. Sharing them back leaves each distinct tile
// stored once.

#include "toolkit/picture.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tk {

// The same tiles without the one-image copy that image() may have made, for
// a picture kept long.
StdPicture TilesOnly(const StdPicture& p);

// How Share tells whether two tiles hold the same pixels: by reading them
// (working out the pixels of tiles still to be made), or only from how
// they were made and from pixels already there, so that a whole-picture
// change kept as recipes stays unread. A tile made otherwise than its
// counterpart counts as different then.
enum class TileCompare { Pixels, HowMade };

// Whether the two pictures hold the very same list of tiles (a panel's
// background and what it keeps, after one was set from the other).
bool SameTiles(const StdPicture& a, const StdPicture& b);

// Shares tiles between pictures taken at different times. Remembers each
// pair of tiles it compared and each tile it replaced, so that a pass over
// several pictures reads each pair once.
class TileSharing {
public:
    TileSharing();
    ~TileSharing();
    TileSharing(const TileSharing&) = delete;
    TileSharing& operator=(const TileSharing&) = delete;

    // `p` with every tile whose pixels equal those of `from`'s tile at that
    // place taken from `from`. `different` grows by the tiles whose pixels
    // differ, or by 1 when the two differ in size or only one is empty.
    StdPicture Share(const StdPicture& p, const StdPicture& from, std::size_t& different,
                     TileCompare how = TileCompare::Pixels);
    // Whether the two pictures hold the same pixels, read as far as needed:
    // the first tile that differs ends it. Tiles known alike (the same tile,
    // made alike, or compared before) are not read.
    bool SamePixels(const StdPicture& a, const StdPicture& b);
    // `p` with every tile that an earlier Share replaced, in whatever
    // picture, replaced likewise: one tile may sit in several pictures.
    StdPicture Follow(const StdPicture& p);
    // Tiles replaced so far.
    std::size_t Replaced() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Bytes of memory that the distinct tiles of `pictures` take and that no
// picture of `others` of the same size holds at the same place. A tile
// still to be worked out takes none until it is; a tile that moved to
// another place counts as not held: the count errs on the high side only.
std::uint64_t BytesBeyond(const std::vector<StdPicture>& pictures, const std::vector<StdPicture>& others);

} // namespace tk
