// SPDX-License-Identifier: MIT
#include "toolkit/internal/blockpool.h"

#include <algorithm>

namespace tk {

namespace {

// Blocks had from the heap at once when a thread's list and the shared one
// are both empty.
constexpr std::size_t kChunkBlocks = 64;
constexpr std::size_t kLine = 64;

// Blocks of a cache line or more start on one, so that their first fields
// share the first line; every block can hold the link of a free one.
std::size_t AlignFor(std::size_t size, std::size_t align)
{
    return std::max({align, alignof(void*), size >= kLine ? kLine : std::size_t(1)});
}

std::size_t RoundedUp(std::size_t size, std::size_t align)
{
    return (std::max(size, sizeof(void*)) + align - 1) / align * align;
}

} // namespace

BlockPool::BlockPool(std::size_t size, std::size_t align)
    : size_(RoundedUp(size, AlignFor(size, align))), align_(AlignFor(size, align))
{
}

BlockPool::Spare::~Spare()
{
    if (!first_)
        return;
    Free* last = first_;
    while (last->next)
        last = last->next;
    pool_.GiveAll(first_, last);
}

void* BlockPool::Spare::Take()
{
    if (!first_)
        first_ = pool_.TakeAll();
    if (!first_)
        first_ = pool_.NewChunk();
    Free* block = first_;
    first_ = block->next;
    return block;
}

void BlockPool::Give(void* block) noexcept
{
    Free* f = ::new (block) Free{nullptr};
    GiveAll(f, f);
}

void BlockPool::GiveAll(Free* first, Free* last) noexcept
{
    // Pushed, never popped one by one: the taker takes the whole list at
    // once, so no block can come back under a pusher between its load and
    // its exchange.
    last->next = freed_.load(std::memory_order_relaxed);
    while (
        !freed_.compare_exchange_weak(last->next, first, std::memory_order_release, std::memory_order_relaxed)) {}
}

BlockPool::Free* BlockPool::NewChunk()
{
    const std::lock_guard<std::mutex> lock(chunksLock_);
    chunks_.reserve(chunks_.size() + 1); // before the chunk, so that it cannot be lost
    auto* bytes = static_cast<char*>(::operator new(kChunkBlocks* size_, std::align_val_t(align_)));
    chunks_.push_back(bytes);
    Free* first = nullptr;
    for (std::size_t k = kChunkBlocks; k-- > 0;)
        first = ::new (bytes + k * size_) Free{first};
    return first;
}

} // namespace tk
