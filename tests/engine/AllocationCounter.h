#pragma once

#include <array>
#include <string>

namespace engine::test
{

/** What a thread did while it was counted: heap calls (malloc, calloc, realloc, the aligned forms and so operator
    new; free and so operator delete) and lock calls (pthread mutexes and read-write locks, try-locks included,
    semaphore waits and GLib's mutexes), from any library in the process. The test program defines these functions
    itself and hands each call on to the C library with dlsym (RTLD_NEXT), counting it first when the calling
    thread's counting flag is set. */
struct RealtimeCounts
{
    long long allocations = 0, frees = 0, locks = 0;

    /** The first calls seen since counting was last switched on, by function name, for the failure message. */
    std::array<const char*, 8> firstCalls{};
    int numCalls = 0;

    RealtimeCounts operator- (const RealtimeCounts& start) const;
    bool isClean() const { return allocations == 0 && frees == 0 && locks == 0; }
    std::string describe() const;
};

/** Counts what the calling thread does while it lives. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    /** Heap allocations so far. */
    long long getCount() const;

    /** Everything so far. */
    RealtimeCounts getCounts() const;

private:
    RealtimeCounts atStart;
    bool wasCounting;
};

/** For a thread the test does not run itself, such as a device's audio thread: that thread switches its own counting
    on and off (from a callback it runs) and reads its own totals. */
void setCountingOnThisThread (bool);
RealtimeCounts getCountsOfThisThread();

/** Locks of this one mutex (the framework's device callback lock, which it takes around every callback) are not
    counted; null counts them all again. */
void ignoreLocksOn (const void* mutex);

} // namespace engine::test
