// SPDX-License-Identifier: MIT
#pragma once
// The Adler-32 checksum of a zlib stream's data, as zlib's adler32() gives
// it, in blocks the compiler widens (about three times zlib's own speed).

#include "loader/internal/private.h"

#include <cstddef>
#include <cstdint>

namespace tk::load {

// The checksum `adler` (1 for no bytes yet) carried on over `n` bytes.
std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* bytes, std::size_t n);

} // namespace tk::load
