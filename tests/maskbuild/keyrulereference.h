// SPDX-License-Identifier: MIT
#pragma once
// For the tests of keying by rule: the rule worked out the plain way, a
// pixel at a time, with a breadth-first flood, to compare the fast passes
// against; and small pictures drawn from letters.

#include "maskbuild/keyclasses.h"
#include "maskbuild/keyrule.h"
#include "support/images.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <queue>
#include <string>
#include <vector>

namespace keyruletest {

using ModBitmap::Edges;
using ModBitmap::KeyRule;
using ModBitmap::PixelClass;
using ModBitmap::Reach;

inline int Distance(tk::Color a, tk::Color b)
{
    int d = 0;
    for (int i = 0; i < 3; ++i)
        d = std::max(d, std::abs(int((a >> (8 * i)) & 0xFF) - int((b >> (8 * i)) & 0xFF)));
    return d;
}

// Classes as a w x h vector, row by row, and the counts read off them.
struct Reference {
    int w = 0, h = 0;
    std::vector<PixelClass> classes;
    ModBitmap::ClassCounts counts;
    PixelClass At(int x, int y) const { return classes[std::size_t(y * w + x)]; }
};

// Every pixel reachable from `seeds` through pixels for which `pass`
// holds, 4-neighbour.
template <class Pass>
std::vector<char> Reached(int w, int h, std::vector<int> seeds, Pass pass)
{
    std::vector<char> seen(std::size_t(w * h), 0);
    std::queue<int> q;
    for (int s : seeds)
        if (pass(s) && !seen[std::size_t(s)]) {
            seen[std::size_t(s)] = 1;
            q.push(s);
        }
    while (!q.empty()) {
        const int i = q.front();
        q.pop();
        const int x = i % w, y = i / w;
        const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h)
                continue;
            const int j = n[1] * w + n[0];
            if (!seen[std::size_t(j)] && pass(j)) {
                seen[std::size_t(j)] = 1;
                q.push(j);
            }
        }
    }
    return seen;
}

inline Reference ReferenceClassify(const QImage& picture, const KeyRule& rule)
{
    Reference r;
    r.w = picture.width();
    r.h = picture.height();
    const int n = r.w * r.h;
    std::vector<int> d(static_cast<std::size_t>(n));
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            d[std::size_t(y * r.w + x)] = Distance(testsupport::ColorAt(picture, x, y), rule.key);
    const auto inTol = [&](int i) { return d[std::size_t(i)] <= rule.tolerance; };
    const auto inBand = [&](int i) {
        return d[std::size_t(i)] > rule.tolerance && d[std::size_t(i)] <= rule.edgeDistance;
    };
    std::vector<char> keyReached(std::size_t(n), 1), edgeReached(std::size_t(n), 1);
    if (rule.reach == Reach::FromBorder) {
        std::vector<int> border;
        for (int i = 0; i < n; ++i) {
            const int x = i % r.w, y = i / r.w;
            if (x == 0 || y == 0 || x == r.w - 1 || y == r.h - 1)
                border.push_back(i);
        }
        keyReached = Reached(r.w, r.h, border, [&](int i) { return inTol(i); });
        // Edge pixels next to reached key start the edges' own flood.
        std::vector<int> touching;
        for (int i = 0; i < n; ++i) {
            if (!inBand(i))
                continue;
            const int x = i % r.w, y = i / r.w;
            if ((x > 0 && keyReached[std::size_t(i - 1)]) || (x + 1 < r.w && keyReached[std::size_t(i + 1)]) ||
                (y > 0 && keyReached[std::size_t(i - r.w)]) || (y + 1 < r.h && keyReached[std::size_t(i + r.w)]))
                touching.push_back(i);
        }
        edgeReached = Reached(r.w, r.h, touching, [&](int i) { return inBand(i); });
    }
    r.classes.resize(std::size_t(n));
    r.counts.pixels = n;
    for (int i = 0; i < n; ++i) {
        PixelClass c = PixelClass::Opaque;
        if (inTol(i))
            c = keyReached[std::size_t(i)] ? PixelClass::Key : PixelClass::EnclosedKey;
        else if (inBand(i) && rule.edges != Edges::Keep)
            c = !edgeReached[std::size_t(i)] ? PixelClass::EnclosedEdge
                : rule.edges == Edges::ToKey ? PixelClass::Key
                                             : PixelClass::Soft;
        r.classes[std::size_t(i)] = c;
        r.counts.key += c == PixelClass::Key;
        r.counts.soft += c == PixelClass::Soft;
        r.counts.enclosedKey += c == PixelClass::EnclosedKey;
        r.counts.enclosedEdge += c == PixelClass::EnclosedEdge;
        r.counts.exact += d[std::size_t(i)] == 0;
        r.counts.withinEdge += d[std::size_t(i)] <= rule.edgeDistance;
    }
    return r;
}

// A picture drawn with letters, one row a string: W white, M magenta,
// K black, R red, B dark blue; w v g are greys 7, 15 and 23 below white
// (f8, f0, e8), m a magenta 7 off.
inline QImage Drawn(const std::vector<std::string>& rows)
{
    static const std::map<char, tk::Color> palette = {
        {'W', 0xFFFFFF}, {'M', 0xFF00FF}, {'K', 0x000000}, {'R', 0x0000FF}, {'B', 0x800000},
        {'w', 0xF8F8F8}, {'v', 0xF0F0F0}, {'g', 0xE8E8E8}, {'m', 0xF807F8},
    };
    return testsupport::MakeImage(int(rows[0].size()), int(rows.size()),
                                  [&](int x, int y) { return palette.at(rows[std::size_t(y)][std::size_t(x)]); });
}

// A disc of `ink` with an anti-aliased rim on `paper`: each pixel the mix
// of the two by the share of it inside the circle, from 16 x 16 samples.
inline QImage AntiAliasedDisc(int side, double radius, tk::Color ink, tk::Color paper)
{
    const double c = side / 2.0;
    return testsupport::MakeImage(side, side, [&](int x, int y) {
        int inside = 0;
        for (int sy = 0; sy < 16; ++sy)
            for (int sx = 0; sx < 16; ++sx) {
                const double px = x + (sx + 0.5) / 16 - c, py = y + (sy + 0.5) / 16 - c;
                inside += px * px + py * py <= radius * radius;
            }
        tk::Color out = 0;
        for (int i = 0; i < 3; ++i) {
            const int a = int((ink >> (8 * i)) & 0xFF), b = int((paper >> (8 * i)) & 0xFF);
            out |= tk::Color(std::lround((a * inside + b * (256 - inside)) / 256.0)) << (8 * i);
        }
        return out;
    });
}

} // namespace keyruletest
