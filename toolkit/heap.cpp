// SPDX-License-Identifier: MIT
#include "toolkit/heap.h"

#include "toolkit/internal/parallel.h"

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
// Heaps the threads share.
constexpr int kHeaps = 4;

} // namespace

void KeepFreedHeap()
{
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    // The C library gives each thread that allocates a heap of its own,
    // each holding 64 MiB of address space whatever it uses: the pools'
    // thirty-odd threads on this machine would hold 2 GiB of it, and under
    // an address-space limit Qt, which cannot report running out, fails
    // first. The threads allocate little (pictures and tiles come from the
    // interface thread), so a few heaps serve them.
    mallopt(M_ARENA_MAX, kHeaps);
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
    // Its pages faulted in now, a large page at a time over the pool's
    // threads, instead of one by one on the thread that writes the picture
    // first. Memory the system has not used for a while can cost far more
    // to fault in than to write (a virtual machine's host may have to give
    // it back first); spread, those waits overlap.
    auto* bytesAt = static_cast<char*>(memory);
    ForEachInParallel(rounded / kLargePage, std::int64_t(rounded / 4), [&](std::size_t i) {
        char* page = bytesAt + i * kLargePage;
        if (madvise(page, kLargePage, MADV_POPULATE_WRITE) != 0)
            for (std::size_t at = 0; at < kLargePage; at += 4096)
                *reinterpret_cast<volatile char*>(page + at) = 0;
    });
    return memory;
}

} // namespace tk
