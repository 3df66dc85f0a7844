// SPDX-License-Identifier: MIT
#pragma once
// A page-aligned buffer of 32-bit words for the memcpy references: glibc's
// memcpy (rep movsb) on some AMD processors runs at a tenth of its speed
// when the destination sits a few bytes past a 4 KiB multiple from the
// source, which two ordinary heap blocks often do.

#include <cstddef>
#include <cstdint>

namespace bench {

struct AlignedBuffer {
    // Null when the memory could not be had.
    std::uint32_t* p = nullptr;
    AlignedBuffer(std::size_t words, std::uint32_t fill);
    ~AlignedBuffer();
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
};

} // namespace bench
