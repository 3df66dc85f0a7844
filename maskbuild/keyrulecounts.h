// SPDX-License-Identifier: MIT
#pragma once
// The counts the tolerance window shows as the slider moves: what the rule
// makes transparent, what it keeps, what it makes transparent that exact
// keying (tolerance 0, the rest of the rule alike) would keep, and how many
// key pixels the border rule keeps because they are walled in.

#include "maskbuild/keyclasses.h"
#include "maskbuild/keyrule.h"
#include "toolkit/picture.h"

#include <cstdint>

namespace ModBitmap {

struct KeyRuleCounts {
    std::int64_t pixels = 0;
    std::int64_t transparent = 0;
    std::int64_t kept = 0;
    std::int64_t newlyTransparent = 0; // transparent now, not at tolerance 0
    std::int64_t enclosedKept = 0;     // key pixels the border rule keeps
    std::int64_t soft = 0;             // soft edge pixels (kept in the panels)
    bool operator==(const KeyRuleCounts&) const = default;
};

// Without the border rule, from the counts alone: raising the tolerance
// only adds transparent pixels there.
KeyRuleCounts CountsFrom(const KeyRule& rule, const ClassCounts& now);

// With it, a larger tolerance can also make pixels opaque: an edge pixel
// that becomes key but is reached only through edges is walled in, and so
// are the edges beyond it. The two classifications are compared pixel by
// pixel.
KeyRuleCounts CountsFrom(const KeyClasses& now, const KeyClasses& atToleranceZero);

// All of it for one picture: one classification, two with the border rule
// and a tolerance above 0. Zero counts when memory runs short.
KeyRuleCounts CountKeyRule(const tk::StdPicture& picture, const KeyRule& rule);

} // namespace ModBitmap
