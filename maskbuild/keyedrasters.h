// SPDX-License-Identifier: MIT
#pragma once
// The three rasters of the mask technique under a key rule, as RGB32
// images for the panels:
//
//   pixel           mask    inverse  image
//   transparent     white   black    black
//   any other       black   white    the picture's colour
//
// A soft edge pixel and an enclosed key pixel are "any other" here: the
// panels stay 1-bit. With the default rule the three are, pixel for pixel,
// what MakeMask gives with the usual panel colours.

#include "maskbuild/keyclasses.h"
#include "maskbuild/keyrule.h"
#include "toolkit/picture.h"

#include <QImage>

#include <cstdint>

namespace ModBitmap {

struct KeyedRasters {
    QImage mask, inverse, image;
    ClassCounts counts;
    // The border rule's classes, kept for the next re-mask (and for a soft
    // export of the same rule); null without the border rule.
    KeyClasses classes;
    bool IsNull() const { return mask.isNull() || inverse.isNull() || image.isNull(); }
};

// Into `out`, whose images are written in place when they have the
// picture's size and share their pixels with no other image: a live
// re-mask as the tolerance moves then allocates nothing. Without the border
// rule this is one pass over the picture, spread over the toolkit's
// threads; with it, Classify and a pass over its classes. When memory runs
// short, the images of `out` are null.
void MakeKeyedRasters(const tk::StdPicture& picture, const KeyRule& rule, KeyedRasters& out);
KeyedRasters MakeKeyedRasters(const tk::StdPicture& picture, const KeyRule& rule);

// From classes already made of `picture` (the same size), for a caller
// that keeps them, say for a soft export as well.
void MakeKeyedRasters(const tk::StdPicture& picture, const KeyClasses& classes, KeyedRasters& out);

// One image of an export straight from the picture, in one pass and with
// no other full-size image made on the way (but the border rule's classes):
enum class KeyedImageKind {
    CutOut,    // RGB32, the image above: black where transparent
    WithAlpha, // ARGB32, clear white where transparent, opaque colour elsewhere
};

struct KeyedImage {
    QImage image;
    ClassCounts counts;
};

// Null when the picture is empty or memory runs short.
KeyedImage MakeKeyedImage(const tk::StdPicture& picture, const KeyRule& rule, KeyedImageKind kind);

// The same image a row at a time, for rows keyed as they are decoded: `in`
// the picture's row of `n` words, `out` the image's. The rule is held
// (KeyRule::Held) and its reach Everywhere: the border flood needs the
// whole picture. The tally of every row gives the image's counts.
struct KeyTally {
    std::int64_t exact = 0, transparent = 0, withinTolerance = 0, withinEdge = 0;
};
void KeyImageRow(const std::uint32_t* in, std::uint32_t* out, int n, const KeyRule& heldRule, KeyedImageKind kind,
                 KeyTally& tally);
// The same for the export's mask (Format_Mono, colours black and white):
// the bits of `out`, (n + 7) / 8 bytes, 1 where the pixel is transparent.
void KeyMaskRow(const std::uint32_t* in, std::uint8_t* out, int n, const KeyRule& heldRule, KeyTally& tally);
// The same for the picture the panels stand for: the key colour (opaque)
// where the pixel is transparent, its own colour elsewhere.
void KeyFilledRow(const std::uint32_t* in, std::uint32_t* out, int n, const KeyRule& heldRule, KeyTally& tally);
ClassCounts TallyCounts(const KeyRule& heldRule, const KeyTally& tally, std::int64_t pixels);

// The counts of `rule` with its reach taken as Everywhere, from one pass
// that writes nothing: what Classify counts, without its classes.
ClassCounts CountWithoutFlood(const tk::StdPicture& picture, const KeyRule& rule);

} // namespace ModBitmap
