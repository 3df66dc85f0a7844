// SPDX-License-Identifier: MIT
#include "toolkit/heap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>

namespace tk {

namespace {

constexpr std::size_t kLargePage = std::size_t(2) << 20;
// Below this a picture is small enough that its faults do not matter, and
// rounding up to a large page would waste a good part of it.
constexpr std::size_t kLargeFrom = std::size_t(8) << 20;

} // namespace

void KeepFreedHeap()
{
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
}

void* AllocatePicture(std::size_t bytes)
{
    bytes = std::max<std::size_t>(1, bytes);
    if (bytes < kLargeFrom)
        return std::malloc(bytes);
    const std::size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* memory = nullptr;
    if (posix_memalign(&memory, kLargePage, rounded) != 0)
        return nullptr;
    // Only advice: where the system has no large pages, or none free, the
    // block works in small ones all the same.
    madvise(memory, rounded, MADV_HUGEPAGE);
    return memory;
}

} // namespace tk
