#pragma once

namespace engine::test
{

/** Counts the heap allocations (operator new in every form) made on the calling thread while it lives.
    The test binary replaces the global operator new for this; nothing else changes. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    long long getCount() const;

private:
    long long countAtStart;
    bool wasCounting;
};

} // namespace engine::test
