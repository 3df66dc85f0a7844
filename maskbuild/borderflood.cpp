// SPDX-License-Identifier: MIT
#include "maskbuild/borderflood.h"

#include "maskbuild/classscan.h"

#include <algorithm>
#include <vector>

namespace ModBitmap {

namespace {

struct Seed {
    int x, y;
};

// Fills spans of `from` pixels with `to`, starting at seeds, and notes a
// seed for each run of `touching` pixels next to a filled span.
class SpanFill {
public:
    SpanFill(KeyClasses& plane, PixelClass from, PixelClass to) : p_(plane), from_(from), to_(to) {}

    void NoteTouching(PixelClass touching, std::vector<Seed>* seeds)
    {
        touching_ = touching;
        touchingSeeds_ = seeds;
    }

    // Seeds at the runs of `from` pixels along the picture's border.
    void SeedBorder(std::vector<Seed>& seeds) const
    {
        const int w = p_.Width(), h = p_.Height();
        PushRuns(0, 0, w - 1, from_, seeds);
        if (h > 1)
            PushRuns(h - 1, 0, w - 1, from_, seeds);
        for (int y = 1; y + 1 < h; ++y) {
            const PixelClass* row = p_.Row(y);
            if (row[0] == from_)
                seeds.push_back({0, y});
            if (w > 1 && row[w - 1] == from_)
                seeds.push_back({w - 1, y});
        }
    }

    std::int64_t Run(std::vector<Seed>& seeds)
    {
        const int w = p_.Width(), h = p_.Height();
        std::int64_t filled = 0;
        while (!seeds.empty()) {
            const Seed s = seeds.back();
            seeds.pop_back();
            PixelClass* row = p_.Row(s.y);
            if (row[s.x] != from_)
                continue; // filled since it was noted
            const int xl = keying::StartOfRun(row, s.x, 0, from_);
            const int xr = keying::EndOfRun(row, s.x, w, from_) - 1;
            std::fill(row + xl, row + xr + 1, to_);
            filled += xr - xl + 1;
            if (s.y > 0)
                PushRuns(s.y - 1, xl, xr, from_, seeds);
            if (s.y + 1 < h)
                PushRuns(s.y + 1, xl, xr, from_, seeds);
            if (touchingSeeds_)
                NoteAround(s.y, xl, xr);
        }
        return filled;
    }

private:
    // One seed at the start of each run of `what` in row y between xl and
    // xr; the fill widens each run past those ends by itself.
    void PushRuns(int y, int xl, int xr, PixelClass what, std::vector<Seed>& seeds) const
    {
        const PixelClass* row = p_.Row(y);
        for (int x = keying::NextOf(row, xl, xr + 1, what); x <= xr;
             x = keying::NextOf(row, keying::EndOfRun(row, x, xr + 1, what), xr + 1, what))
            seeds.push_back({x, y});
    }

    // The touching pixels 4-next to span xl..xr of row y: the two beyond its
    // ends and those above and below it.
    void NoteAround(int y, int xl, int xr)
    {
        const int w = p_.Width(), h = p_.Height();
        const PixelClass* row = p_.Row(y);
        if (xl > 0 && row[xl - 1] == touching_)
            touchingSeeds_->push_back({xl - 1, y});
        if (xr + 1 < w && row[xr + 1] == touching_)
            touchingSeeds_->push_back({xr + 1, y});
        if (y > 0)
            PushRuns(y - 1, xl, xr, touching_, *touchingSeeds_);
        if (y + 1 < h)
            PushRuns(y + 1, xl, xr, touching_, *touchingSeeds_);
    }

    KeyClasses& p_;
    const PixelClass from_, to_;
    PixelClass touching_ = PixelClass::Opaque;
    std::vector<Seed>* touchingSeeds_ = nullptr;
};

} // namespace

FloodCounts FloodFromBorder(KeyClasses& plane, PixelClass edgesBecome)
{
    FloodCounts counts;
    if (plane.IsNull())
        return counts;
    // Filling a class with itself would never end.
    const bool edges = edgesBecome == PixelClass::Key || edgesBecome == PixelClass::Soft;
    std::vector<Seed> seeds, edgeSeeds;
    SpanFill keyFill(plane, PixelClass::EnclosedKey, PixelClass::Key);
    if (edges)
        keyFill.NoteTouching(PixelClass::EnclosedEdge, &edgeSeeds);
    keyFill.SeedBorder(seeds);
    counts.key = keyFill.Run(seeds);
    if (edges) {
        // Edge pixels never lead back into key: enclosed key stays enclosed.
        SpanFill edgeFill(plane, PixelClass::EnclosedEdge, edgesBecome);
        counts.edges = edgeFill.Run(edgeSeeds);
    }
    return counts;
}

} // namespace ModBitmap
