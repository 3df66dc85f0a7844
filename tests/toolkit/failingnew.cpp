// SPDX-License-Identifier: MIT
#include "failingnew.h"

#include <cstdlib>
#include <new>

namespace {

// Trivial thread-locals: reading them allocates nothing.
thread_local int countdown = -1; // allocations left before the refusal; -1 none
thread_local bool refused = false;

void* Allocate(std::size_t n)
{
    if (countdown >= 0 && countdown-- == 0) {
        refused = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

namespace testsupport {

FailingAllocation::FailingAllocation(int after)
{
    refused = false;
    countdown = after;
}

FailingAllocation::~FailingAllocation()
{
    countdown = -1;
}

bool FailingAllocation::Refused() const
{
    return refused;
}

} // namespace testsupport

// The plain and the nothrow forms, so that every pair of new and delete
// meets in malloc and free (a sanitizer's own nothrow new would otherwise
// be freed here). Aligned forms stay the library's own.
void* operator new(std::size_t n)
{
    return Allocate(n);
}
void* operator new[](std::size_t n)
{
    return Allocate(n);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
