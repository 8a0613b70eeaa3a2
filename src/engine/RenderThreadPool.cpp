#include "engine/RenderThreadPool.h"

#include "engine/UsableProcessors.h"

#include <chrono>

#if JUCE_INTEL
#include <immintrin.h>
#endif

namespace engine
{

namespace
{
// Long enough to bridge the gap between two blocks of an offline render, short enough that a pool used a few times
// a second costs next to nothing: past it a worker parks.
constexpr auto spinTime = std::chrono::microseconds (30);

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

// How many tasks the thread is inside: a thread inside one never joins an in-order batch, whose tasks may wait.
thread_local int tasksEntered = 0;
} // namespace

RenderThreadPool::RenderThreadPool (int numWorkers)
{
    if (numWorkers < 0)
        numWorkers = std::max (0, processors::forThisProcess() - 1);

    workers.reserve ((size_t)numWorkers);

    for (int i = 0; i < numWorkers; ++i)
        workers.emplace_back ([this] { workerLoop(); });
}

RenderThreadPool::~RenderThreadPool()
{
    quitting = true;
    wakeCount.fetch_add (1);
    wakeCount.notify_all();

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

        ++tasksEntered;
        slot.run (slot.context, index);
        --tasksEntered;
    }
}

bool RenderThreadPool::hasTasksToTake() const noexcept
{
    // Sequentially consistent: a worker about to park counts itself a sleeper first and looks here after, while a
    // batch opens first and counts the sleepers after, so one of the two always sees the other.
    for (const auto& slot : slots)
        if (phaseOf (slot.state.load()) == open &&
            slot.next.load (std::memory_order_relaxed) < slot.numTasks.load (std::memory_order_relaxed))
            return true;

    return false;
}

bool RenderThreadPool::helpOnce() noexcept
{
    if (numOpen.load() <= 0)
        return false;

    for (auto& slot : slots)
    {
        const auto state = slot.state.load (std::memory_order_acquire);

        if (phaseOf (state) != open ||
            slot.next.load (std::memory_order_relaxed) >= slot.numTasks.load (std::memory_order_relaxed) ||
            (tasksEntered > 0 && slot.inOrder.load (std::memory_order_relaxed)))
            continue;

        // Joined first, checked after: the caller closes the batch first and counts its users after.
        slot.users.fetch_add (1);

        if (slot.state.load() == state)
            runTasks (slot);

        if (slot.users.fetch_sub (1, std::memory_order_acq_rel) == 1)
            slot.users.notify_all();

        return true;
    }

    return false;
}

void RenderThreadPool::runBatch (int numTasks, void* context, void (*run) (void*, int), bool inOrder)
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
    slot->inOrder.store (inOrder, std::memory_order_relaxed);
    slot->numTasks.store (numTasks, std::memory_order_relaxed);
    slot->next.store (0, std::memory_order_relaxed);
    slot->state.store (generation << 2 | open); // publishes the fields above
    numOpen.fetch_add (1);

    // As many sleepers as there are tasks for besides ours; a futex wake each, no lock.
    if (const auto asleep = sleepers.load(); asleep > 0)
    {
        wakeCount.fetch_add (1);

        for (int i = std::min (asleep, numTasks - 1); --i >= 0;)
            wakeCount.notify_one();
    }

    runTasks (*slot);

    slot->state.store (generation << 2 | closing);
    numOpen.fetch_sub (1);

    // Those who joined finish the tasks they took; meanwhile this thread helps with any other batch (one that a
    // task of ours started, say).
    for (int round = 0;; ++round)
    {
        const auto users = slot->users.load (std::memory_order_acquire);

        if (users == 0)
            break;

        if (helpOnce())
            round = 0;
        else if (round < 256)
            pause();
        else
            slot->users.wait (users); // the last one out wakes us
    }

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

            if (!helped && (round & 15) == 0 && std::chrono::steady_clock::now() > spinUntil)
                break;

            if (!helped)
                pause();
        }

        if (helped)
            continue;

        const auto seen = wakeCount.load();
        sleepers.fetch_add (1);

        if (!quitting.load() && !hasTasksToTake())
            wakeCount.wait (seen);

        sleepers.fetch_sub (1);
    }
}

} // namespace engine
