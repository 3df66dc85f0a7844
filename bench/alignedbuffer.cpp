// SPDX-License-Identifier: MIT
#include "alignedbuffer.h"

#include <algorithm>
#include <cstdlib>

namespace bench {

// Rounds the size up to whole 4096-byte pages, a multiple of the alignment: 1025 words are 4100
// bytes and take 8192.
AlignedBuffer::AlignedBuffer(std::size_t words, std::uint32_t fill)
{
    const std::size_t bytes = (words * sizeof(std::uint32_t) + 4095) / 4096 * 4096;
    p = static_cast<std::uint32_t*>(std::aligned_alloc(4096, bytes));
    if (p)
        std::fill(p, p + words, fill);
}

AlignedBuffer::~AlignedBuffer()
{
    std::free(p);
}

} // namespace bench
