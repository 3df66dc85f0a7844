// SPDX-License-Identifier: MIT
#include "maskbuild/keyrulecounts.h"

#include "maskbuild/classify.h"
#include "maskbuild/keyedrasters.h"

namespace ModBitmap {

namespace {

// Turns the class counts of a keyed picture into a rule's figures, including how many pixels are
// transparent only because of the tolerance. Without the flood, one pass is enough, as its colour
// tallies also give the count at tolerance 0. With the flood, CountKeyRule classifies the picture
// twice and compares the planes pixel by pixel.
KeyRuleCounts Basic(const ClassCounts& now)
{
    KeyRuleCounts c;
    c.pixels = now.pixels;
    c.transparent = now.key;
    c.kept = now.Kept();
    c.enclosedKept = now.enclosedKey;
    c.soft = now.soft;
    return c;
}

} // namespace

KeyRuleCounts CountsFrom(const KeyRule& rule, const ClassCounts& now)
{
    KeyRuleCounts c = Basic(now);
    // At tolerance 0 the key is the exact colour, and with edges turned
    // into key everything within the edge distance.
    const std::int64_t atZero = rule.Held().edges == Edges::ToKey ? now.withinEdge : now.exact;
    // With kept edges, 500 key pixels of which 420 are exact give 80. With ToKey and a tolerance
    // within the edge distance, both terms are equal and give 0.
    c.newlyTransparent = now.key - atZero;
    return c;
}

KeyRuleCounts CountsFrom(const KeyClasses& now, const KeyClasses& atToleranceZero)
{
    KeyRuleCounts c = Basic(now.Counts());
    // Planes of different sizes cannot be paired row by row, so newlyTransparent stays unset.
    if (now.Width() != atToleranceZero.Width() || now.Height() != atToleranceZero.Height())
        return c;
    std::int64_t newly = 0;
    for (int y = 0; y < now.Height(); ++y) {
        const PixelClass* a = now.Row(y);
        const PixelClass* b = atToleranceZero.Row(y);
        for (int x = 0; x < now.Width(); ++x)
            newly += (Transparent(a[x]) && !Transparent(b[x])) ? 1 : 0;
    }
    c.newlyTransparent = newly;
    return c;
}

KeyRuleCounts CountKeyRule(const tk::StdPicture& picture, const KeyRule& rule)
{
    const KeyRule r = rule.Held();
    // Without the flood the counts need no classes: one pass, nothing made.
    if (r.reach == Reach::Everywhere)
        return CountsFrom(r, CountWithoutFlood(picture, r));
    const KeyClasses now = Classify(picture, r);
    if (now.IsNull())
        return KeyRuleCounts();
    // The second classification would repeat this same rule, so it is skipped.
    if (r.tolerance == 0)
        return Basic(now.Counts());
    KeyRule zero = r;
    zero.tolerance = 0;
    const KeyClasses atZero = Classify(picture, zero);
    if (atZero.IsNull())
        return KeyRuleCounts();
    return CountsFrom(now, atZero);
}

} // namespace ModBitmap
