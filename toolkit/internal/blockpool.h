// SPDX-License-Identifier: MIT
#pragma once
// Blocks of one size for objects made and let go by the thousand: a
// transfer over a large picture makes one recipe a tile, and lets go of the
// last transfer's as many. From the heap, each costs the allocator's
// bookkeeping twice; thousands let go at once overflow its per-thread caches
// and it sorts them into its bins, which took a good part of a transfer's
// own time. Here a block is taken from the calling thread's own list and
// given back to a list every thread may push onto, which the taking thread
// empties into its own when that runs dry.
//
// Blocks are kept for reuse, never given back to the system: the pool holds
// at most as many as were in use at once.

#include "toolkit/internal/private.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace tk {

class BlockPool {
    struct Free {
        Free* next;
    };

public:
    BlockPool(std::size_t size, std::size_t align);
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // A thread's own blocks; those left go back to the pool when the
    // thread ends.
    class Spare {
    public:
        explicit Spare(BlockPool& pool) : pool_(pool) {}
        ~Spare();
        Spare(const Spare&) = delete;
        Spare& operator=(const Spare&) = delete;
        // Raises std::bad_alloc when no memory is left.
        void* Take();

    private:
        BlockPool& pool_;
        Free* first_ = nullptr;
    };

    // From any thread.
    void Give(void* block) noexcept;

private:
    void GiveAll(Free* first, Free* last) noexcept;
    Free* TakeAll() noexcept { return freed_.exchange(nullptr, std::memory_order_acquire); }
    // A new run of blocks, linked; raises std::bad_alloc.
    Free* NewChunk();

    const std::size_t size_, align_;
    std::atomic<Free*> freed_{nullptr};
    std::mutex chunksLock_;
    std::vector<void*> chunks_; // kept for good: their blocks come and go
};

// An allocator of single objects from a pool of their size, for
// std::allocate_shared; anything else comes from the heap.
template <class T>
struct PooledAllocator {
    using value_type = T;
    PooledAllocator() = default;
    template <class U>
    PooledAllocator(const PooledAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        if (n != 1)
            return std::allocator<T>().allocate(n);
        thread_local BlockPool::Spare spare(Pool());
        return static_cast<T*>(spare.Take());
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n != 1)
            std::allocator<T>().deallocate(p, n);
        else
            Pool().Give(p);
    }
    // Never destroyed: blocks may be let go while the program ends.
    static BlockPool& Pool()
    {
        static BlockPool* const pool = new BlockPool(sizeof(T), alignof(T));
        return *pool;
    }
    friend bool operator==(const PooledAllocator&, const PooledAllocator&) { return true; }
};

} // namespace tk
