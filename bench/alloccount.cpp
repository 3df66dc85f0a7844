// SPDX-License-Identifier: MIT
#include "alloccount.h"

// AddressSanitizer brings its own malloc; a second one would break it.
#if defined(__SANITIZE_ADDRESS__)
#error "the allocation counter replaces malloc and cannot be built with AddressSanitizer"
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#error "the allocation counter replaces malloc and cannot be built with a sanitizer"
#endif
#endif

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <malloc.h>

// glibc's own entry points; ours forward to them, so free() stays glibc's.
extern "C" {
// Stands in for the C library's allocators: each replacement notes the requested size in one
// shared counter, then forwards to glibc's own entry point. The counter is never reset, so a
// caller measures a stretch of work by the difference of two readings.
void* __libc_malloc(std::size_t n);
void* __libc_calloc(std::size_t n, std::size_t size);
void* __libc_realloc(void* p, std::size_t n);
void* __libc_memalign(std::size_t alignment, std::size_t n);
}

namespace {

// Initialised at compile time, so it is ready for allocations made before main.
std::atomic<std::int64_t> large{0};

inline void Note(std::size_t n)
{
    // The limit itself counts: 1048576 bytes do, 1048575 do not. Relaxed order is enough, as no
    // other data depends on the count.
    if (n >= bench::kLargeAllocation)
        large.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

namespace bench {

std::int64_t LargeAllocations()
{
    return large.load(std::memory_order_relaxed);
}

} // namespace bench

extern "C" {

void* malloc(std::size_t n) noexcept
{
    Note(n);
    return __libc_malloc(n);
}

void* calloc(std::size_t n, std::size_t size) noexcept
{
    Note(n * size);
    return __libc_calloc(n, size);
}

void* realloc(void* p, std::size_t n) noexcept
{
    // Counts the new size whole, even when the block grows in place.
    Note(n);
    return __libc_realloc(p, n);
}

void* memalign(std::size_t alignment, std::size_t n) noexcept
{
    Note(n);
    return __libc_memalign(alignment, n);
}

void* aligned_alloc(std::size_t alignment, std::size_t n) noexcept
{
    Note(n);
    return __libc_memalign(alignment, n);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t n) noexcept
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    Note(n);
    void* p = __libc_memalign(alignment, n);
    // Null for zero bytes is a success; on failure the caller's pointer stays untouched.
    if (!p && n != 0)
        return ENOMEM;
    *out = p;
    return 0;
}

} // extern "C"
