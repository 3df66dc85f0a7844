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
#include <unordered_set>

namespace tk {

// The same tiles without the one-image copy that image() may have made, for
// a picture kept long.
StdPicture TilesOnly(const StdPicture& p);

// Shares tiles from newer pictures into older ones. Remembers each pair of
// tiles it compared and each tile it replaced, so that a pass over many
// pictures reads each pair once.
class TileSharing {
public:
    TileSharing();
    ~TileSharing();
    TileSharing(const TileSharing&) = delete;
    TileSharing& operator=(const TileSharing&) = delete;

    // `older` with every tile whose pixels equal those of `newer`'s tile at
    // that place taken from `newer`. `different` grows by the tiles whose
    // pixels differ, or by 1 when the two differ in size or only one is
    // empty.
    StdPicture Share(const StdPicture& older, const StdPicture& newer, std::size_t& different);
    // `p` with every tile that an earlier Share replaced, in whatever
    // picture, replaced likewise: one tile may sit in several pictures.
    StdPicture Follow(const StdPicture& p);
    // Tiles replaced so far.
    std::size_t Replaced() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The tiles some pictures hold, to count what other pictures hold beyond
// them.
class TileSet {
public:
    void Add(const StdPicture& p);
    // Bytes of the distinct tiles of `p` that are neither in this set nor
    // in `counted`; those go into `counted`.
    std::uint64_t BytesBeyond(const StdPicture& p, TileSet& counted) const;

private:
    std::unordered_set<std::uint64_t> ids_;
};

} // namespace tk
