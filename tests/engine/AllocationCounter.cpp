/*
 * Counts heap and lock calls per thread by standing in front of the C library's functions. A call
 * lands in a wrapper, note() adds it to the thread's totals if its flag is set, and getReal()
 * supplies the next definition to pass it on to. In sanitizer builds heap calls arrive through
 * hooks, while locks still use the wrappers. ScopedAllocationCounter and setCountingOnThisThread
 * switch the flag; the three totals are never reset, so a scoped result is the difference from a
 * snapshot. Whatever runs inside a wrapper must not allocate or lock, or it would come back in
 * here.
 */
#include "engine/AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <semaphore.h>

// Under AddressSanitizer or ThreadSanitizer the runtime owns the heap functions (defining them here crashes its start)
// and its operator new never calls malloc, so heap calls are counted through its allocation hooks instead.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZELLBOX_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZELLBOX_HEAP_HOOKS 1
#endif
#endif

#ifndef ZELLBOX_HEAP_HOOKS
#define ZELLBOX_HEAP_HOOKS 0
#endif

// The heap and lock functions of the C library (and GLib's mutexes, which FluidSynth takes) are defined here, in the
// test program, so that every call from any library comes here first; each is counted on a thread whose flag is set
// and then handed on to the next definition, found with dlsym (RTLD_NEXT).

namespace
{
// Flag and totals belong to one thread, so calls made by other threads do not show in its result
// and no locking is needed here.
thread_local bool counting = false;
thread_local engine::test::RealtimeCounts counts;
// One address for the whole process, unlike the flag and totals. Relaxed order is enough because
// the address is only compared, never followed.
std::atomic<const void*> ignoredMutex{nullptr};

enum class Kind
{
    allocation,
    release,
    lock
};

// Keeps the first eight names but counts every call: after eleven calls numCalls is 11 and
// firstCalls holds calls 1 to 8. Only the pointer is stored, so function must be a string literal
// or live as long.
void note (Kind kind, const char* function) noexcept
{
    if (!counting)
        return;

    switch (kind)
    {
    case Kind::allocation:
        ++counts.allocations;
        break;
    case Kind::release:
        ++counts.frees;
        break;
    case Kind::lock:
        ++counts.locks;
        break;
    }

    if (counts.numCalls < (int)counts.firstCalls.size())
        counts.firstCalls[(size_t)counts.numCalls] = function;

    ++counts.numCalls;
}

// The address is only compared, so semaphores and GLib mutexes can pass through here too. With
// ignoredMutex null, no real lock matches and all are counted.
void noteLock (const void* mutex, const char* function) noexcept
{
    if (counting && mutex != ignoredMutex.load (std::memory_order_relaxed))
        note (Kind::lock, function);
}

#if !ZELLBOX_HEAP_HOOKS
//======================================================================================================================
// dlsym may itself call calloc or malloc before the real ones are known; those calls are served from this buffer,
// whose blocks are never freed.
alignas (std::max_align_t) char bootstrap[16384];
std::size_t bootstrapUsed = 0;
bool resolving = false;

// Hands out the next piece of the buffer, rounded up to the strictest alignment: with an alignment
// of 16, a request for 20 bytes takes (20 + 15) / 16 * 16 = 32. The block is zeroed, which
// calloc's callers rely on. Gives null when the buffer is used up.
void* bootstrapAllocate (std::size_t size) noexcept
{
    const auto aligned =
        (size + alignof (std::max_align_t) - 1) / alignof (std::max_align_t) * alignof (std::max_align_t);

    if (bootstrapUsed + aligned > sizeof (bootstrap))
        return nullptr;

    auto* p = bootstrap + bootstrapUsed;
    bootstrapUsed += aligned;
    std::memset (p, 0, aligned);
    return p;
}

// Tells bootstrap blocks from real ones, as the C library's free and realloc must never be given a
// pointer they did not hand out.
bool isBootstrap (const void* p) noexcept
{
    return p >= bootstrap && p < bootstrap + sizeof (bootstrap);
}
#else
// The heap functions are not replaced in this build, but resolve() still needs the flag against
// re-entry.
bool resolving = false;
#endif

// Each type has to match the C library's signature exactly, because find() casts the address to
// the member's type unchecked.
struct Real
{
    void* (*malloc) (std::size_t) = nullptr;
    void* (*calloc) (std::size_t, std::size_t) = nullptr;
    void* (*realloc) (void*, std::size_t) = nullptr;
    void (*free) (void*) = nullptr;
    int (*posix_memalign) (void**, std::size_t, std::size_t) = nullptr;
    void* (*aligned_alloc) (std::size_t, std::size_t) = nullptr;
    void* (*memalign) (std::size_t, std::size_t) = nullptr;
    int (*mutexLock) (pthread_mutex_t*) = nullptr;
    int (*mutexTryLock) (pthread_mutex_t*) = nullptr;
    int (*mutexTimedLock) (pthread_mutex_t*, const timespec*) = nullptr;
    int (*rwRead) (pthread_rwlock_t*) = nullptr;
    int (*rwWrite) (pthread_rwlock_t*) = nullptr;
    int (*rwTryRead) (pthread_rwlock_t*) = nullptr;
    int (*rwTryWrite) (pthread_rwlock_t*) = nullptr;
    int (*semWait) (sem_t*) = nullptr;
    int (*semTimedWait) (sem_t*, const timespec*) = nullptr;
};

Real real;
std::atomic<bool> resolved{false};

template <typename Function>
void find (Function& function, const char* name) noexcept
{
    function = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}

/** Runs once, on the first call; the process has one thread then. */
void resolve() noexcept
{
    // The resolving flag turns back a call that dlsym itself causes, which would otherwise start
    // the lookup again without end.
    if (resolved.load (std::memory_order_acquire) || resolving)
        return;

    resolving = true;
    find (real.malloc, "malloc");
    find (real.calloc, "calloc");
    find (real.realloc, "realloc");
    find (real.free, "free");
    find (real.posix_memalign, "posix_memalign");
    find (real.aligned_alloc, "aligned_alloc");
    find (real.memalign, "memalign");
    find (real.mutexLock, "pthread_mutex_lock");
    find (real.mutexTryLock, "pthread_mutex_trylock");
    find (real.mutexTimedLock, "pthread_mutex_timedlock");
    find (real.rwRead, "pthread_rwlock_rdlock");
    find (real.rwWrite, "pthread_rwlock_wrlock");
    find (real.rwTryRead, "pthread_rwlock_tryrdlock");
    find (real.rwTryWrite, "pthread_rwlock_trywrlock");
    find (real.semWait, "sem_wait");
    find (real.semTimedWait, "sem_timedwait");
    resolving = false;
    // Stored last and with release order, so a thread that reads true in getReal() also sees the
    // filled table.
    resolved.store (true, std::memory_order_release);
}

const Real& getReal() noexcept
{
    if (!resolved.load (std::memory_order_acquire))
        resolve();

    return real;
}

// Two threads may both find the cache empty; each then looks up the same name and stores the same
// address, so no lock is needed.
template <typename Function>
Function findLate (std::atomic<Function>& cache, const char* name) noexcept
{
    auto f = cache.load (std::memory_order_acquire);

    if (f == nullptr)
    {
        f = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
        cache.store (f, std::memory_order_release);
    }

    return f;
}
} // namespace

#if ZELLBOX_HEAP_HOOKS
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));

namespace
{
// The hook is not told which function was called, so calloc, realloc and operator new all appear
// as "malloc" in the list of first calls.
void noteHookedAllocation (const volatile void*, std::size_t) noexcept
{
    note (Kind::allocation, "malloc");
}

void noteHookedRelease (const volatile void* p) noexcept
{
    if (p != nullptr)
        note (Kind::release, "free");
}

// A global only so that its initialiser installs the hooks during the program's start, before any
// test runs.
[[maybe_unused]] const int heapHooksInstalled =
    __sanitizer_install_malloc_and_free_hooks (noteHookedAllocation, noteHookedRelease);
} // namespace
#endif

extern "C"
{
#if !ZELLBOX_HEAP_HOOKS
    void* malloc (std::size_t size) noexcept
    {
        // Tested before note(), so the lookup's own allocations are never counted, and before
        // getReal(), whose table is not filled yet.
        if (resolving)
            return bootstrapAllocate (size);

        note (Kind::allocation, "malloc");
        return getReal().malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        if (resolving)
            return bootstrapAllocate (count * size);

        note (Kind::allocation, "calloc");
        return getReal().calloc (count, size);
    }

    void* realloc (void* p, std::size_t size) noexcept
    {
        if (resolving)
            return bootstrapAllocate (size);

        // Counts as one allocation and no release, even when the block moves.
        note (Kind::allocation, "realloc");

        // The C library does not know a bootstrap block, so its content moves to a real one. That
        // calls the real malloc directly and so is not counted twice.
        if (isBootstrap (p))
        {
            auto* moved = getReal().malloc (size);

            // A bootstrap block's size is not recorded, so the copy takes the new size, limited to
            // what is left of the buffer. For a block 100 bytes before the buffer's end and a new
            // size of 400, it copies 100.
            if (moved != nullptr)
                std::memcpy (moved, p,
                             std::min<std::size_t> (size, (std::size_t) (bootstrap + sizeof (bootstrap) - (char*)p)));

            return moved;
        }

        return getReal().realloc (p, size);
    }

    void free (void* p) noexcept
    {
        // Neither case releases heap memory, so neither is counted.
        if (p == nullptr || isBootstrap (p))
            return;

        note (Kind::release, "free");
        getReal().free (p);
    }

    int posix_memalign (void** out, std::size_t alignment, std::size_t size) noexcept
    {
        note (Kind::allocation, "posix_memalign");
        return getReal().posix_memalign (out, alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        note (Kind::allocation, "aligned_alloc");
        return getReal().aligned_alloc (alignment, size);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        note (Kind::allocation, "memalign");
        return getReal().memalign (alignment, size);
    }
#endif

// The one-argument lock calls differ only in their names.
#define COUNTED_LOCK(function, member, Lock)                                                                           \
    int function (Lock* lock) noexcept                                                                                 \
    {                                                                                                                  \
        noteLock (lock, #function);                                                                                    \
        return getReal().member (lock);                                                                                \
    }

    // The count comes before the call, so a try-lock counts even when it fails, and a blocked lock
    // is already counted while it waits. The macro turns the name into a literal, which firstCalls
    // can keep.
    COUNTED_LOCK (pthread_mutex_lock, mutexLock, pthread_mutex_t)
    COUNTED_LOCK (pthread_mutex_trylock, mutexTryLock, pthread_mutex_t)
    COUNTED_LOCK (pthread_rwlock_rdlock, rwRead, pthread_rwlock_t)
    COUNTED_LOCK (pthread_rwlock_wrlock, rwWrite, pthread_rwlock_t)
    COUNTED_LOCK (pthread_rwlock_tryrdlock, rwTryRead, pthread_rwlock_t)
    COUNTED_LOCK (pthread_rwlock_trywrlock, rwTryWrite, pthread_rwlock_t)
#undef COUNTED_LOCK

    int pthread_mutex_timedlock (pthread_mutex_t* m, const timespec* t) noexcept
    {
        noteLock (m, "pthread_mutex_timedlock");
        return getReal().mutexTimedLock (m, t);
    }

    int sem_wait (sem_t* s)
    {
        // Counted whether or not the thread has to wait.
        noteLock (s, "sem_wait");
        return getReal().semWait (s);
    }

    int sem_timedwait (sem_t* s, const timespec* t)
    {
        noteLock (s, "sem_timedwait");
        return getReal().semTimedWait (s, t);
    }

// GLib's mutexes, found when first called, as GLib comes with the libraries that need it.
#define COUNTED_GLIB_LOCK(function, Result)                                                                            \
    Result function (void* mutex)                                                                                      \
    {                                                                                                                  \
        static std::atomic<Result (*) (void*)> next{nullptr};                                                          \
        noteLock (mutex, #function);                                                                                   \
        return findLate (next, #function) (mutex);                                                                     \
    }

    // Each of these functions has its own static pointer, which is constant-initialised, so the
    // first call needs no guard lock.
    COUNTED_GLIB_LOCK (g_mutex_lock, void)
    COUNTED_GLIB_LOCK (g_mutex_trylock, int)
    COUNTED_GLIB_LOCK (g_rec_mutex_lock, void)
    COUNTED_GLIB_LOCK (g_rec_mutex_trylock, int)
#undef COUNTED_GLIB_LOCK
}

namespace engine::test
{
namespace
{
// Clears only the names and their number. The totals run on, because an enclosing counter still
// subtracts its own snapshot from them; its list of first calls, however, starts anew here.
void startCounting()
{
    counts.firstCalls = {};
    counts.numCalls = 0;
    counting = true;
}
} // namespace

RealtimeCounts RealtimeCounts::operator- (const RealtimeCounts& start) const
{
    // Only the totals can be subtracted; the names come from the later reading, the left operand.
    RealtimeCounts d;
    d.allocations = allocations - start.allocations;
    d.frees = frees - start.frees;
    d.locks = locks - start.locks;
    d.firstCalls = firstCalls; // kept since counting was last switched on
    d.numCalls = numCalls;
    return d;
}

std::string RealtimeCounts::describe() const
{
    std::string text = std::to_string (allocations) + " allocations, " + std::to_string (frees) + " frees, " +
                       std::to_string (locks) + " locks";

    // numCalls can exceed the eight names kept, so the smaller of the two ends the loop. Building
    // this text may itself allocate; that adds to the thread's running totals if it is counting,
    // not to this copy.
    for (int i = 0; i < std::min (numCalls, (int)firstCalls.size()); ++i)
        text += (i == 0 ? "; first: " : ", ") +
                std::string (firstCalls[(size_t)i] != nullptr ? firstCalls[(size_t)i] : "?");

    return text;
}

// Takes the snapshot and the old flag before switching counting on. If the thread already has 5
// allocations and makes 3 more, getCount() gives 8 - 5 = 3.
ScopedAllocationCounter::ScopedAllocationCounter()
    : atStart (counts)
    , wasCounting (counting)
{
    startCounting();
}

// Restores the earlier flag instead of clearing it, so an inner counter that ends leaves an outer
// one counting.
ScopedAllocationCounter::~ScopedAllocationCounter()
{
    counting = wasCounting;
}

long long ScopedAllocationCounter::getCount() const
{
    return counts.allocations - atStart.allocations;
}

RealtimeCounts ScopedAllocationCounter::getCounts() const
{
    return counts - atStart;
}

// Switching off keeps totals and names, so they can still be read afterwards. Switching on does
// not start the totals at zero, so a caller compares two readings.
void setCountingOnThisThread (bool shouldCount)
{
    if (shouldCount)
        startCounting();
    else
        counting = false;
}

// Returns a copy of the calling thread's totals; called from another thread, it would give that
// thread's own.
RealtimeCounts getCountsOfThisThread()
{
    return counts;
}

// Holds one mutex at a time: a second call replaces the first, for all threads.
void ignoreLocksOn (const void* mutex)
{
    ignoredMutex = mutex;
}

} // namespace engine::test
