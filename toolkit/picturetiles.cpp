#include "toolkit/picturetiles.h"

#include "toolkit/internal/tiledimage.h"

#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tk {

namespace {

bool SamePixels(const TiledImage& a, int i, const TiledImage& b, int j)
{
    const ColorSurface s = a.Read(i);
    const ColorSurface t = b.Read(j);
    if (s.width != t.width || s.height != t.height)
        return false;
    const std::size_t bytes = std::size_t(s.width) * 4;
    for (int y = 0; y < s.height; ++y)
        if (std::memcmp(s.Row(y), t.Row(y), bytes) != 0)
            return false;
    return true;
}

std::uint64_t TileBytes(const TiledImage& t, int i)
{
    const QRect r = t.TileRect(i);
    return std::uint64_t(r.width()) * std::uint64_t(r.height()) * 4;
}

struct PairHash {
    std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& p) const
    {
        return std::hash<std::uint64_t>()(p.first * 0x9E3779B97F4A7C15ull ^ p.second);
    }
};

} // namespace

StdPicture TilesOnly(const StdPicture& p)
{
    return p.IsEmpty() ? StdPicture() : StdPicture(p.Tiles());
}

struct TileSharing::Impl {
    // Pairs of serials compared, and whether their pixels agree.
    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, bool, PairHash> compared;
    // By the serial a tile had: the tile that took its place, as tile
    // `index` of sources[source].
    struct Moved {
        std::size_t source;
        int index;
    };
    std::unordered_map<std::uint64_t, Moved> moved;
    std::vector<TiledImage> sources;
    std::size_t replaced = 0;

    bool Equal(const TiledImage& a, int i, const TiledImage& b, int j)
    {
        const auto key = std::make_pair(a.Serial(i), b.Serial(j));
        if (const auto it = compared.find(key); it != compared.end())
            return it->second;
        const bool equal = SamePixels(a, i, b, j);
        compared.emplace(key, equal);
        return equal;
    }
};

TileSharing::TileSharing() : d_(std::make_unique<Impl>()) {}
TileSharing::~TileSharing() = default;

std::size_t TileSharing::Replaced() const
{
    return d_->replaced;
}

StdPicture TileSharing::Share(const StdPicture& older, const StdPicture& newer, std::size_t& different)
{
    const TiledImage& o = older.Tiles();
    const TiledImage& n = newer.Tiles();
    if (o.IsNull() && n.IsNull())
        return older;
    if (o.IsNull() || n.IsNull() || !o.SameGrid(n)) {
        ++different;
        return older;
    }
    TiledImage out = o;
    bool any = false;
    for (int i = 0; i < o.TileCount(); ++i) {
        if (o.Serial(i) == n.Serial(i))
            continue;
        if (!d_->Equal(o, i, n, i)) {
            ++different;
            continue;
        }
        if (!any)
            d_->sources.push_back(n);
        d_->moved.emplace(o.Serial(i), Impl::Moved{d_->sources.size() - 1, i});
        out.Share(i, n, i);
        ++d_->replaced;
        any = true;
    }
    return any ? StdPicture(std::move(out)) : older;
}

StdPicture TileSharing::Follow(const StdPicture& p)
{
    if (d_->moved.empty() || p.IsEmpty())
        return p;
    TiledImage out = p.Tiles();
    bool any = false;
    for (int i = 0; i < out.TileCount(); ++i) {
        const auto it = d_->moved.find(out.Serial(i));
        if (it == d_->moved.end())
            continue;
        const TiledImage& from = d_->sources[it->second.source];
        if (from.TileRect(it->second.index).size() != out.TileRect(i).size())
            continue;
        out.Share(i, from, it->second.index);
        ++d_->replaced;
        any = true;
    }
    return any ? StdPicture(std::move(out)) : p;
}

void TileSet::Add(const StdPicture& p)
{
    const TiledImage& t = p.Tiles();
    for (int i = 0; i < t.TileCount(); ++i)
        ids_.insert(t.Serial(i));
}

std::uint64_t TileSet::BytesBeyond(const StdPicture& p, TileSet& counted) const
{
    const TiledImage& t = p.Tiles();
    std::uint64_t bytes = 0;
    for (int i = 0; i < t.TileCount(); ++i) {
        const std::uint64_t id = t.Serial(i);
        if (!ids_.count(id) && counted.ids_.insert(id).second)
            bytes += TileBytes(t, i);
    }
    return bytes;
}

} // namespace tk
