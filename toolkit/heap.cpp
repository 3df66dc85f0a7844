// SPDX-License-Identifier: MIT
#include "toolkit/heap.h"

#include "toolkit/internal/parallel.h"

#include <malloc.h>
#include <sys/mman.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace tk {

namespace {

constexpr std::size_t kLargePage = std::size_t(2) << 20;
// Below this a picture is small enough that its faults do not matter, and
// rounding up to a large page would waste a good part of it.
constexpr std::size_t kLargeFrom = std::size_t(8) << 20;
// Heaps the threads share.
constexpr int kHeaps = 4;

std::size_t Rounded(std::size_t bytes)
{
    return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}

// A block of whole large pages, in large pages where the system has them;
// null when there is not enough memory.
char* LargeBlock(std::size_t rounded)
{
    void* memory = nullptr;
    if (posix_memalign(&memory, kLargePage, rounded) != 0)
        return nullptr;
    // Only advice: where the system has no large pages, or none free, the
    // block works in small ones all the same.
    madvise(memory, rounded, MADV_HUGEPAGE);
    return static_cast<char*>(memory);
}

// The block's pages faulted in now, a large page at a time over the pool's
// threads, instead of one by one on the thread that writes the picture
// first. Memory the system has not used for a while can cost far more to
// fault in than to write (a virtual machine's host may have to give it back
// first); spread, those waits overlap.
void PopulateInParallel(char* block, std::size_t rounded)
{
    ForEachInParallel(rounded / kLargePage, std::int64_t(rounded / 4), [&](std::size_t i) {
        char* page = block + i * kLargePage;
        if (madvise(page, kLargePage, MADV_POPULATE_WRITE) != 0)
            for (std::size_t at = 0; at < kLargePage; at += 4096)
                *reinterpret_cast<volatile char*>(page + at) = 0;
    });
}

// The same on a few threads of their own, front to back, while the caller
// writes: one thread alone falls behind a fast decode where memory the
// system has not used for a while is slow to fault in. Mapping a page the
// writer has touched already costs nothing; a block freed meanwhile
// refuses the advice, and memory the heap has handed out again keeps its
// contents, since the advice writes nothing. A system without it leaves
// the pages to fault as they are written.
constexpr int kAheadThreads = 3;

struct Block {
    char* at;
    std::size_t bytes;
    std::atomic<std::size_t> next{0}; // the offset of the next page to map
    std::atomic<int> threads{0};      // the last one out frees this
};

void* PopulateFromTheFront(void* arg)
{
    auto* block = static_cast<Block*>(arg);
    for (;;) {
        const std::size_t at = block->next.fetch_add(kLargePage, std::memory_order_relaxed);
        if (at >= block->bytes)
            break;
        if (madvise(block->at + at, kLargePage, MADV_POPULATE_WRITE) != 0) {
            block->next.store(block->bytes, std::memory_order_relaxed);
            break;
        }
    }
    if (block->threads.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete block;
    return nullptr;
}

void PopulateAhead(char* block, std::size_t rounded)
{
    // Threads with a small stack: under a cap on the address space, a
    // usual 8 MiB stack could take the room a picture needs.
    constexpr std::size_t kStack = std::size_t(64) << 10;
    auto* arg = new (std::nothrow) Block{block, rounded};
    if (!arg)
        return;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        delete arg;
        return;
    }
    // One count for this thread until every helper is started, so that
    // none frees the block while another is still to come.
    arg->threads.store(1, std::memory_order_relaxed);
    if (pthread_attr_setstacksize(&attr, kStack) == 0 &&
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0)
        for (int i = 0; i < kAheadThreads; ++i) {
            arg->threads.fetch_add(1, std::memory_order_relaxed);
            pthread_t thread;
            if (pthread_create(&thread, &attr, PopulateFromTheFront, arg) != 0) {
                arg->threads.fetch_sub(1, std::memory_order_relaxed);
                break; // no more threads: the pages left fault as they are written
            }
        }
    pthread_attr_destroy(&attr);
    if (arg->threads.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete arg;
}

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

void* AllocatePicture(std::size_t bytes, Faulting faulting)
{
    bytes = std::max<std::size_t>(1, bytes);
    if (bytes < kLargeFrom)
        return std::malloc(bytes);
    const std::size_t rounded = Rounded(bytes);
    char* block = LargeBlock(rounded);
    if (block && faulting == Faulting::AtOnce)
        PopulateInParallel(block, rounded);
    else if (block)
        PopulateAhead(block, rounded);
    return block;
}

QImage AllocatePictureImage(int w, int h, QImage::Format format, Faulting faulting)
{
    void* memory = AllocatePicture(std::size_t(w) * std::size_t(h) * 4, faulting);
    if (!memory)
        return QImage();
    QImage image(
        static_cast<uchar*>(memory), w, h, w * 4, format, [](void* p) { std::free(p); }, memory);
    if (image.isNull())
        std::free(memory);
    return image;
}

} // namespace tk
