// SPDX-License-Identifier: MIT
#pragma once
// How many pixels of a picture the mask makes transparent, and how many
// come close to the key colour without being it. Near-white pixels, such as
// the anti-aliased edge of a sprite drawn on white, stay opaque and leave a
// pale halo around the cut-out: counting them tells the user why.

#include "toolkit/color.h"

#include <cstdint>

namespace tk {
class Panel;
}

namespace ModBitmap {

struct KeyCounts {
    std::int64_t pixels = 0;
    std::int64_t key = 0;     // exactly the key colour: transparent
    std::int64_t nearKey = 0; // near it but not it: stays opaque
};

// Near the key: differs from it only in the low four bits of each channel
// and is not the key itself. With white as the key, every channel is at
// least 0xF0.
constexpr bool NearKey(tk::Color c, tk::Color key)
{
    return c != key && ((c ^ key) & 0xF0F0F0u) == 0;
}

// One pass over the source's kept image, spread over the same threads as
// the mask builder's block transfers.
KeyCounts CountKeyPixels(const tk::Panel& source, tk::Color key);

} // namespace ModBitmap
