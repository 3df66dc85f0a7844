// SPDX-License-Identifier: MIT
#pragma once
// Colours as the program speaks them: 24-bit RGB held as 0x00BBGGRR.
// Kept images store pixels as QImage::Format_RGB32 words (0xFFRRGGBB);
// conversion happens here and nowhere else.

#include <cstdint>

namespace tk {

using Color = std::uint32_t;

inline constexpr Color kWhite = 0xFFFFFF;
inline constexpr Color kBlack = 0x000000;

// System colour codes, resolved against the application palette.
inline constexpr Color kSysWindowBackground = 0x80000005;
inline constexpr Color kSysWindowText = 0x80000008;
inline constexpr Color kSysButtonFace = 0x8000000F;
inline constexpr Color kSysButtonText = 0x80000012;

// The fourth byte of every stored pixel. RGB32 requires it to be 0xFF.
inline constexpr std::uint32_t kOpaque = 0xFF000000u;

// 0x00BBGGRR -> 0xFFRRGGBB. Bitwise operations commute with this byte swap,
// so AND/XOR/NOT can run directly on stored words.
constexpr std::uint32_t ToStored(Color c)
{
    return kOpaque | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// 0x??RRGGBB -> 0x00BBGGRR; whatever the fourth byte holds is dropped.
constexpr Color FromStored(std::uint32_t px)
{
    return ((px & 0xFFu) << 16) | (px & 0xFF00u) | ((px >> 16) & 0xFFu);
}

// Resolves a system colour code (0x800000nn) against the application
// palette; any other value is returned with its top byte cleared.
Color ResolveColor(Color c);

} // namespace tk
