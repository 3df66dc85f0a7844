// SPDX-License-Identifier: MIT
#pragma once
// How a picture is keyed: which colour is transparent, how far from it a
// pixel may be and still count as key, whether only the background around
// the picture goes or every key pixel, and what becomes of the pale fringe
// that anti-aliasing leaves between the key and the picture.
//
// The default rule is exact white everywhere with the fringe left alone:
// the mask builder's own rule.

#include "toolkit/color.h"

#include <QString>

namespace ModBitmap {

// Which key pixels become transparent.
enum class Reach {
    Everywhere, // every pixel near enough to the key
    FromBorder, // only those 4-connected to the picture's border through key pixels
};

// What becomes of edge pixels: near the key (within the edge distance) but
// outside the tolerance.
enum class Edges {
    Keep,  // opaque, as any other pixel
    ToKey, // transparent, as the key
    Soft,  // opaque in the 1-bit panels; partly transparent in an export
};

inline constexpr tk::Color kMagenta = 0xFF00FF; // 0x00BBGGRR
inline constexpr int kDefaultEdgeDistance = 48;

struct KeyRule {
    tk::Color key = tk::kWhite; // 0x00BBGGRR
    // The largest channel difference from the key that still counts as
    // key, 0..255.
    int tolerance = 0;
    Reach reach = Reach::Everywhere;
    Edges edges = Edges::Keep;
    // Pixels whose largest channel difference from the key is above the
    // tolerance and at most this are edge pixels, 0..255.
    int edgeDistance = kDefaultEdgeDistance;

    bool operator==(const KeyRule&) const = default;

    // The key held to 24 bits and both distances to 0..255: a rule read
    // from settings or a command line is safe to key with.
    KeyRule Held() const;
    // Whether the panels under this rule are exactly the mask builder's:
    // the key alone, everywhere, and edges that stay opaque in the panels
    // (kept, soft, or no edge band at all). A soft export still differs.
    bool IsExactKey() const;
};

// "Weiß", "Magenta", "Schwarz", or "#RRGGBB" for any other key.
QString KeyName(tk::Color key);

// For the status bar: "Schlüssel: Weiß ±0", followed by the border rule
// and the edges when they are not the defaults.
QString StatusText(const KeyRule& rule);

} // namespace ModBitmap
