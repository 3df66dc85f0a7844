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

// Where the fill starts: at the picture's border, or next to pixels of a
// class already settled.
enum class Start { AtBorder, NextTo };

// Fills runs of `from` pixels with `to`: first in one sweep down the rows,
// then from seeds next to what the sweep filled.
class SpanFill {
public:
    SpanFill(KeyClasses& plane, PixelClass from, PixelClass to) : p_(plane), from_(from), to_(to) {}

    // Row by row from the top: each run of `from` that lies on the border
    // (with Start::AtBorder) or next to a `start` pixel, or under a filled
    // pixel, is filled. This reads the plane in order and reaches most of a
    // background; what it misses, reached only from below or round a bend,
    // Run finishes from SeedNextToFilled's seeds.
    std::int64_t SweepDown(Start from, PixelClass start)
    {
        const int w = p_.Width(), h = p_.Height();
        const bool border = from == Start::AtBorder;
        std::int64_t filled = 0;
        for (int y = 0; y < h; ++y) {
            PixelClass* row = p_.Row(y);
            const PixelClass* above = y > 0 ? p_.Row(y - 1) : nullptr;
            const PixelClass* below = y + 1 < h ? p_.Row(y + 1) : nullptr;
            for (int a = keying::NextOf(row, 0, w, from_); a < w; a = keying::NextOf(row, a, w, from_)) {
                const int b = keying::EndOfRun(row, a, w, from_);
                const bool reached =
                    border ? (!above || !below || a == 0 || b == w || keying::NextOf(above, a, b, to_) < b)
                           : ((a > 0 && row[a - 1] == start) || (b < w && row[b] == start) ||
                              (above &&
                               (keying::NextOf(above, a, b, start) < b || keying::NextOf(above, a, b, to_) < b)) ||
                              (below && keying::NextOf(below, a, b, start) < b));
                if (reached) {
                    std::fill(row + a, row + b, to_);
                    filled += b - a;
                }
                a = b;
            }
        }
        return filled;
    }

    // A seed at each run of `from` with a filled pixel above or below it.
    // None can have one beside it: a fill takes whole runs.
    void SeedNextToFilled(std::vector<Seed>& seeds) const
    {
        const int w = p_.Width(), h = p_.Height();
        for (int y = 0; y < h; ++y) {
            const PixelClass* row = p_.Row(y);
            for (int a = keying::NextOf(row, 0, w, from_); a < w; a = keying::NextOf(row, a, w, from_)) {
                const int b = keying::EndOfRun(row, a, w, from_);
                if ((y > 0 && keying::NextOf(p_.Row(y - 1), a, b, to_) < b) ||
                    (y + 1 < h && keying::NextOf(p_.Row(y + 1), a, b, to_) < b))
                    seeds.push_back({a, y});
                a = b;
            }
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

    KeyClasses& p_;
    const PixelClass from_, to_;
};

} // namespace

FloodCounts FloodFromBorder(KeyClasses& plane, PixelClass edgesBecome)
{
    FloodCounts counts;
    if (plane.IsNull())
        return counts;
    std::vector<Seed> seeds;
    SpanFill keyFill(plane, PixelClass::EnclosedKey, PixelClass::Key);
    counts.key = keyFill.SweepDown(Start::AtBorder, PixelClass::Key);
    keyFill.SeedNextToFilled(seeds);
    counts.key += keyFill.Run(seeds);
    // Filling a class with itself would never end.
    if (edgesBecome != PixelClass::Key && edgesBecome != PixelClass::Soft)
        return counts;
    // The key is settled; edges start next to it and lead only to edges, so
    // enclosed key stays enclosed.
    SpanFill edgeFill(plane, PixelClass::EnclosedEdge, edgesBecome);
    counts.edges = edgeFill.SweepDown(Start::NextTo, PixelClass::Key);
    edgeFill.SeedNextToFilled(seeds);
    counts.edges += edgeFill.Run(seeds);
    return counts;
}

} // namespace ModBitmap
