#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>
#include <vector>

namespace engine
{

/** The workers an offline render shares out its independent work to: the tracks of a block, the synthesisers of a
    track. One pool for the process, with a worker per processor it may use beside the calling thread.

    parallelFor runs a batch of tasks on the workers and the calling thread together and returns when every task is
    done. A task may start a batch of its own: the waiting callers and the idle workers take on whatever is left in
    any batch, so nested batches never wait for a free thread. Workers spin for a few tens of microseconds between
    batches (an offline render hands out one every few microseconds) and then park on a futex until the next.

    Any thread, the audio device's included: a parallelFor takes no lock and never allocates; a batch that finds
    workers parked wakes as many as it has tasks for with a futex call. At most 32 batches run at once; a further
    one runs on its caller alone.
*/
class RenderThreadPool
{
public:
    /** numWorkers besides the callers; -1 for one less than the processors the process may use
        (processors::forThisProcess). */
    explicit RenderThreadPool (int numWorkers = -1);
    ~RenderThreadPool();

    /** The process's pool, made on first use. */
    static RenderThreadPool& getInstance();

    /** The threads a batch may run on at most: the workers and the caller. */
    int getConcurrency() const noexcept { return (int)workers.size() + 1; }

    /** Runs task (i) for every i in [0, numTasks) and returns when all have returned. Tasks run in any order and on
        any thread, the caller's included; with one task, or no workers, all run on the caller in order. */
    template <typename Task>
    void parallelFor (int numTasks, Task&& task)
    {
        start (numTasks, std::forward<Task> (task), false);
    }

    /** As parallelFor, for tasks that may wait for tasks of a lower index in the same batch to finish. Tasks are
        handed out in index order, and only to threads that are not inside another task (the caller and idle
        workers), so the lowest unfinished task never waits behind one it is waiting for, and the batch always
        completes. */
    template <typename Task>
    void parallelForInOrder (int numTasks, Task&& task)
    {
        start (numTasks, std::forward<Task> (task), true);
    }

private:
    /** A batch being run. The slots belong to the pool and live as long as it does, so a worker may look at one
        that is being reused; its generation tells it the batch it joined is no longer there. */
    struct alignas (64) Slot
    {
        // generation << 2 | phase
        std::atomic<juce::uint64> state{0};
        std::atomic<int> users{0}; // threads inside the batch besides its caller
        std::atomic<int> next{0};
        void (*run) (void*, int) = nullptr;
        void* context = nullptr;
        std::atomic<int> numTasks{0};
        std::atomic<bool> inOrder{false}; // taken only by threads outside any task
    };

    enum Phase : juce::uint64
    {
        freeSlot = 0,
        filling = 1,
        open = 2,
        closing = 3
    };

    static constexpr int numSlots = 32;

    std::vector<std::thread> workers;
    Slot slots[numSlots];
    alignas (64) std::atomic<int> numOpen{0};
    alignas (64) std::atomic<int> sleepers{0};
    // Parked workers wait for this to move on; a batch or the destructor moves it and wakes them.
    alignas (64) std::atomic<juce::uint32> wakeCount{0};
    std::atomic<bool> quitting{false};

    template <typename Task>
    void start (int numTasks, Task&& task, bool inOrder)
    {
        if (numTasks <= 1 || workers.empty())
        {
            for (int i = 0; i < numTasks; ++i)
                task (i);

            return;
        }

        runBatch (
            numTasks, const_cast<void*> (static_cast<const void*> (&task)),
            [] (void* context, int index) { (*static_cast<std::remove_reference_t<Task>*> (context)) (index); },
            inOrder);
    }

    void runBatch (int numTasks, void* context, void (*run) (void*, int), bool inOrder);
    void workerLoop();

    /** Joins an open batch, runs its tasks until none is left and leaves it; false when no batch was open. */
    bool helpOnce() noexcept;
    bool hasTasksToTake() const noexcept;

    static void runTasks (Slot&) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenderThreadPool)
};

} // namespace engine
