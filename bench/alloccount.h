// SPDX-License-Identifier: MIT
#pragma once
// Counts heap allocations of at least kLargeAllocation bytes, made anywhere
// in the process (Qt's image buffers, operator new, ...), by standing in
// for malloc, calloc, realloc and the aligned allocators of the C library.

#include <cstddef>
#include <cstdint>

namespace bench {

inline constexpr std::size_t kLargeAllocation = std::size_t(1) << 20;

// Large allocations since the program started.
std::int64_t LargeAllocations();

} // namespace bench
