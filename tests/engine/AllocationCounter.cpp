#include "engine/AllocationCounter.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local long long allocations = 0;

void* allocate (std::size_t size)
{
    if (counting)
        ++allocations;

    return std::malloc (size != 0 ? size : 1);
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (counting)
        ++allocations;

    const auto align = std::max<std::size_t> ((std::size_t)alignment, sizeof (void*));
    return std::aligned_alloc (align, (size + align - 1) / align * align);
}

void* orThrow (void* p)
{
    if (p == nullptr)
        throw std::bad_alloc();

    return p;
}
} // namespace

void* operator new (std::size_t size)
{
    return orThrow (allocate (size));
}
void* operator new[] (std::size_t size)
{
    return orThrow (allocate (size));
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate (size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate (size);
}
void* operator new (std::size_t size, std::align_val_t a)
{
    return orThrow (allocateAligned (size, a));
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return orThrow (allocateAligned (size, a));
}
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAligned (size, a);
}

void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free (p);
}

namespace engine::test
{

ScopedAllocationCounter::ScopedAllocationCounter()
    : countAtStart (allocations)
    , wasCounting (counting)
{
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    counting = wasCounting;
}

long long ScopedAllocationCounter::getCount() const
{
    return allocations - countAtStart;
}

} // namespace engine::test
