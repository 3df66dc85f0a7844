// SPDX-License-Identifier: MIT
#include "toolkit/picturetiles.h"

#include "toolkit/internal/parallel.h"
#include "toolkit/internal/tiledimage.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <unordered_set>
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

bool SameTiles(const StdPicture& a, const StdPicture& b)
{
    return !a.IsEmpty() && !b.IsEmpty() && a.Tiles().SameTiles(b.Tiles());
}

struct TileSharing::Impl {
    enum class Known { Alike, Different, Unknown };
    std::function<std::uint64_t(std::uint64_t)> Same() const;
    // What is known of tile i of o and of n without reading them.
    Known Knows(const TiledImage& o, const TiledImage& n, int i,
                const std::function<std::uint64_t(std::uint64_t)>& same) const;
    // What is known of every tile pair of o and n, told on a few threads:
    // telling costs a look at each tile's recipe, which is cold in memory,
    // and a whole-picture change brings thousands of them. With HowMade a
    // pair not known and still to be worked out counts as different.
    enum Told : char { kAlike, kDifferent, kToRead };
    std::vector<char> Tell(const TiledImage& o, const TiledImage& n, TileCompare how) const;
    // Reads the pairs of tiles `todo` of o and n; equal[i] says whether
    // tile i's agree.
    void Compare(const TiledImage& o, const TiledImage& n, const std::vector<int>& todo, std::vector<char>& equal);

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
};

TileSharing::TileSharing() : d_(std::make_unique<Impl>())
{
}
TileSharing::~TileSharing() = default;

std::size_t TileSharing::Replaced() const
{
    return d_->replaced;
}

std::function<std::uint64_t(std::uint64_t)> TileSharing::Impl::Same() const
{
    // A tile replaced by an earlier Share holds the same pixels as the one
    // that took its place.
    return [this](std::uint64_t serial) {
        const auto it = moved.find(serial);
        return it == moved.end() ? serial : sources[it->second.source].Serial(it->second.index);
    };
}

TileSharing::Impl::Known TileSharing::Impl::Knows(const TiledImage& o, const TiledImage& n, int i,
                                                  const std::function<std::uint64_t(std::uint64_t)>& same) const
{
    if (o.Serial(i) == n.Serial(i))
        return Known::Alike;
    if (!compared.empty()) {
        const auto it = compared.find(std::make_pair(o.Serial(i), n.Serial(i)));
        if (it != compared.end())
            return it->second ? Known::Alike : Known::Different;
    }
    // A tile made again by the same transfers from the same tiles (a
    // composite rebuilt whole from sources that did not change) holds the
    // same pixels: no need to work them out and read them.
    if (o.MadeAlike(i, n, i, same))
        return Known::Alike;
    return Known::Unknown;
}

std::vector<char> TileSharing::Impl::Tell(const TiledImage& o, const TiledImage& n, TileCompare how) const
{
    const auto same = Same();
    std::vector<char> told(std::size_t(o.TileCount()), kAlike);
    constexpr int kRun = 256;
    const std::size_t runs = std::size_t((o.TileCount() + kRun - 1) / kRun);
    // Weighed as a few pixels a tile: thousands of tiles are worth threads.
    ForEachInParallel(runs, std::int64_t(o.TileCount()) * 256, [&](std::size_t r) {
        const int end = std::min(o.TileCount(), int(r + 1) * kRun);
        for (int i = int(r) * kRun; i < end; ++i) {
            if (o.Serial(i) == n.Serial(i))
                continue;
            switch (Knows(o, n, i, same)) {
            case Known::Alike: break;
            case Known::Different: told[std::size_t(i)] = kDifferent; break;
            case Known::Unknown:
                // Told from how they were made, a tile still to be made by
                // other transfers than its counterpart (one whose source
                // moved) differs; pixels already there are cheap to read.
                told[std::size_t(i)] =
                    how == TileCompare::HowMade && (o.Pending(i) || n.Pending(i)) ? kDifferent : kToRead;
                break;
            }
        }
    });
    return told;
}

void TileSharing::Impl::Compare(const TiledImage& o, const TiledImage& n, const std::vector<int>& todo,
                                std::vector<char>& equal)
{
    std::int64_t pixels = 0;
    for (const int i : todo) {
        const QRect r = o.TileRect(i);
        pixels += std::int64_t(r.width()) * r.height();
    }
    // On a few threads: a composite rebuilt whole brings a thousand pairs
    // at 4096 x 4096.
    ForEachInParallel(todo.size(), pixels, [&](std::size_t k) {
        const int i = todo[k];
        equal[std::size_t(i)] = tk::SamePixels(o, i, n, i);
    });
    for (const int i : todo)
        compared.emplace(std::make_pair(o.Serial(i), n.Serial(i)), equal[std::size_t(i)] != 0);
}

StdPicture TileSharing::Share(const StdPicture& p, const StdPicture& from, std::size_t& different, TileCompare how)
{
    const TiledImage& o = p.Tiles();
    const TiledImage& n = from.Tiles();
    if (o.IsNull() && n.IsNull())
        return p;
    if (o.IsNull() || n.IsNull() || !o.SameGrid(n)) {
        ++different;
        return p;
    }
    if (o.SameTiles(n))
        return p; // a panel the change left alone
    const std::vector<char> told = d_->Tell(o, n, how);
    std::vector<int> todo;
    std::vector<char> equal(std::size_t(o.TileCount()), 0);
    for (int i = 0; i < o.TileCount(); ++i) {
        if (told[std::size_t(i)] == Impl::kToRead)
            todo.push_back(i);
        else
            equal[std::size_t(i)] = told[std::size_t(i)] == Impl::kAlike;
    }
    d_->Compare(o, n, todo, equal);

    TiledImage out = o;
    bool any = false;
    for (int i = 0; i < o.TileCount(); ++i) {
        if (o.Serial(i) == n.Serial(i))
            continue;
        if (!equal[std::size_t(i)]) {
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
    return any ? StdPicture(std::move(out)) : p;
}

bool TileSharing::SamePixels(const StdPicture& a, const StdPicture& b)
{
    const TiledImage& o = a.Tiles();
    const TiledImage& n = b.Tiles();
    if (o.IsNull() || n.IsNull())
        return o.IsNull() && n.IsNull();
    if (!o.SameGrid(n))
        return false;
    if (o.SameTiles(n))
        return true;
    const std::vector<char> told = d_->Tell(o, n, TileCompare::Pixels);
    std::vector<int> unknown;
    for (int i = 0; i < o.TileCount(); ++i) {
        if (told[std::size_t(i)] == Impl::kDifferent)
            return false;
        if (told[std::size_t(i)] == Impl::kToRead)
            unknown.push_back(i);
    }
    // Read in batches that double: a changed picture nearly always shows
    // it in the first tiles read, and only those are worked out.
    std::vector<char> equal(std::size_t(o.TileCount()), 0);
    std::vector<int> batch;
    std::size_t next = 0;
    for (std::size_t size = 16; next < unknown.size(); size *= 2) {
        const std::size_t end = std::min(unknown.size(), next + size);
        batch.assign(unknown.begin() + std::ptrdiff_t(next), unknown.begin() + std::ptrdiff_t(end));
        next = end;
        d_->Compare(o, n, batch, equal);
        for (const int i : batch)
            if (!equal[std::size_t(i)])
                return false;
    }
    return true;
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

std::uint64_t BytesBeyond(const std::vector<StdPicture>& pictures, const std::vector<StdPicture>& others)
{
    std::unordered_set<std::uint64_t> counted;
    std::uint64_t bytes = 0;
    std::vector<const TiledImage*> alike;
    for (const StdPicture& p : pictures) {
        const TiledImage& t = p.Tiles();
        alike.clear();
        for (const StdPicture& o : others)
            if (!o.IsEmpty() && o.Tiles().SameGrid(t))
                alike.push_back(&o.Tiles());
        // Held whole by a picture of the others: a panel left alone.
        if (std::any_of(alike.begin(), alike.end(), [&](const TiledImage* o) { return o->SameTiles(t); }))
            continue;
        for (int i = 0; i < t.TileCount(); ++i) {
            // A tile still to be worked out takes nothing: not looked up
            // at all, which on a whole-picture change is most tiles.
            const std::uint64_t resident = t.ResidentBytes(i);
            if (resident == 0)
                continue;
            const std::uint64_t id = t.Serial(i);
            const bool held =
                std::any_of(alike.begin(), alike.end(), [&](const TiledImage* o) { return o->Serial(i) == id; });
            if (!held && counted.insert(id).second)
                bytes += resident;
        }
    }
    return bytes;
}

} // namespace tk
