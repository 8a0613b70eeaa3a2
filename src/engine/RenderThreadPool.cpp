#include "engine/RenderThreadPool.h"

#include <chrono>

#if JUCE_INTEL
#include <immintrin.h>
#endif

namespace engine
{

namespace
{
// Long enough to bridge the gap between two blocks of a render, short enough to cost nothing once it ends.
constexpr auto spinTime = std::chrono::microseconds (500);

void pause() noexcept
{
#if JUCE_INTEL
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

juce::uint64 generationOf (juce::uint64 state) noexcept
{
    return state >> 2;
}

juce::uint64 phaseOf (juce::uint64 state) noexcept
{
    return state & 3;
}
} // namespace

RenderThreadPool::RenderThreadPool (int numWorkers)
{
    if (numWorkers < 0)
        numWorkers = std::max (0, (int)std::thread::hardware_concurrency() - 1);

    workers.reserve ((size_t)numWorkers);

    for (int i = 0; i < numWorkers; ++i)
        workers.emplace_back ([this] { workerLoop(); });
}

RenderThreadPool::~RenderThreadPool()
{
    {
        const std::lock_guard<std::mutex> sl (sleepLock);
        quitting = true;
    }

    wake.notify_all();

    for (auto& w : workers)
        w.join();
}

RenderThreadPool& RenderThreadPool::getInstance()
{
    static RenderThreadPool pool;
    return pool;
}

void RenderThreadPool::runTasks (Slot& slot) noexcept
{
    for (;;)
    {
        const auto index = slot.next.fetch_add (1, std::memory_order_acq_rel);

        if (index >= slot.numTasks.load (std::memory_order_relaxed))
            return;

        slot.run (slot.context, index);
    }
}

bool RenderThreadPool::helpOnce() noexcept
{
    if (numOpen.load() <= 0)
        return false;

    for (auto& slot : slots)
    {
        const auto state = slot.state.load (std::memory_order_acquire);

        if (phaseOf (state) != open ||
            slot.next.load (std::memory_order_relaxed) >= slot.numTasks.load (std::memory_order_relaxed))
            continue;

        // Joined first, checked after: the caller closes the batch first and counts its users after.
        slot.users.fetch_add (1);

        if (slot.state.load() == state)
            runTasks (slot);

        slot.users.fetch_sub (1, std::memory_order_release);
        return true;
    }

    return false;
}

void RenderThreadPool::runBatch (int numTasks, void* context, void (*run) (void*, int))
{
    Slot* slot = nullptr;
    juce::uint64 generation = 0;

    for (auto& s : slots)
    {
        auto state = s.state.load (std::memory_order_relaxed);

        if (phaseOf (state) == freeSlot && s.state.compare_exchange_strong (state, state | filling))
        {
            slot = &s;
            generation = generationOf (state);
            break;
        }
    }

    if (slot == nullptr)
    {
        for (int i = 0; i < numTasks; ++i)
            run (context, i);

        return;
    }

    slot->run = run;
    slot->context = context;
    slot->numTasks.store (numTasks, std::memory_order_relaxed);
    slot->next.store (0, std::memory_order_relaxed);
    slot->state.store (generation << 2 | open); // publishes the fields above
    numOpen.fetch_add (1);

    if (sleepers.load() > 0)
    {
        {
            const std::lock_guard<std::mutex> sl (sleepLock);
        }

        wake.notify_all();
    }

    runTasks (*slot);

    slot->state.store (generation << 2 | closing);
    numOpen.fetch_sub (1);

    // Those who joined finish the tasks they took; meanwhile this thread helps with any other batch (one that a
    // task of ours started, say).
    while (slot->users.load (std::memory_order_acquire) > 0)
        if (!helpOnce())
            pause();

    slot->state.store ((generation + 1) << 2 | freeSlot, std::memory_order_release);
}

void RenderThreadPool::workerLoop()
{
    while (!quitting.load (std::memory_order_relaxed))
    {
        const auto spinUntil = std::chrono::steady_clock::now() + spinTime;
        bool helped = false;

        for (int round = 1; !helped; ++round)
        {
            helped = helpOnce();

            if (!helped && (round & 255) == 0 && std::chrono::steady_clock::now() > spinUntil)
                break;

            // Hot for the first few microseconds; after that the core is offered to whoever else wants it.
            if (!helped)
            {
                if (round < 512)
                    pause();
                else
                    std::this_thread::yield();
            }
        }

        if (helped)
            continue;

        std::unique_lock<std::mutex> sl (sleepLock);
        sleepers.fetch_add (1);
        wake.wait (sl, [this] { return quitting.load() || numOpen.load() > 0; });
        sleepers.fetch_sub (1);
    }
}

} // namespace engine
