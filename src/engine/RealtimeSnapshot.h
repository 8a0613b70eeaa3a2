#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace engine
{

/** The audio side's block clock, which tells the message thread when a replaced snapshot can no longer be in use.

    The device hub calls blockStarted() first thing in every callback, and brackets a running stream with
    streamStarted() and streamStopped(). An offline render worker, which reads snapshots too, does the same around its
    render. All members are lock-free and may be called from any thread.
*/
class RealtimeSnapshotClock
{
public:
    RealtimeSnapshotClock() = default;

    /** The process-wide clock that snapshots use unless they are given another. */
    static RealtimeSnapshotClock& getInstance() noexcept
    {
        static RealtimeSnapshotClock instance;
        return instance;
    }

    /** Called by the audio thread at the start of each block, before it loads any snapshot. */
    void blockStarted() noexcept { blockCounter.fetch_add (1); }

    /** Called before the first block of a stream (a device or an offline render) can run. */
    void streamStarted() noexcept { runningStreams.fetch_add (1); }

    /** Called once the last block of a stream has returned. */
    void streamStopped() noexcept
    {
        auto n = runningStreams.load();
        while (n > 0 && !runningStreams.compare_exchange_weak (n, n - 1))
        {
        }
    }

    uint64_t getBlockCounter() const noexcept { return blockCounter.load(); }
    bool isAnyStreamRunning() const noexcept { return runningStreams.load() > 0; }

private:
    std::atomic<uint64_t> blockCounter{0};
    std::atomic<int> runningStreams{0};

    RealtimeSnapshotClock (const RealtimeSnapshotClock&) = delete;
    RealtimeSnapshotClock& operator= (const RealtimeSnapshotClock&) = delete;
};

//======================================================================================================================
/** Hands an immutable object from the message thread to the audio thread without locks.

    The message thread builds a `const T` and publishes it; the audio thread loads the raw pointer at block start and
    may use it for that block and the next. A replaced object is kept on a retire list, stamped with the clock's block
    counter, and released on the message thread once the counter has moved on by two, or at once when no stream runs.
    Message-thread code that wants to keep an object longer holds the shared_ptr from get().

    Threads: publish(), get(), collectRetired() and the destructor on the message thread; getForAudioThread() on any
    thread. The owner must make sure no audio thread still reads the pointer when the snapshot itself is destroyed.
*/
template <typename T>
class RealtimeSnapshot
{
public:
    explicit RealtimeSnapshot (RealtimeSnapshotClock& clockToUse = RealtimeSnapshotClock::getInstance()) noexcept
        : clock (clockToUse)
    {
    }

    ~RealtimeSnapshot() { live.store (nullptr); }

    /** Makes newObject the one the audio thread sees from its next load on, and retires the previous one. */
    void publish (std::shared_ptr<const T> newObject)
    {
        live.store (newObject.get());
        auto previous = std::exchange (current, std::move (newObject));

        if (previous != nullptr)
            retired.push_back ({std::move (previous), clock.getBlockCounter()});

        collectRetired();
    }

    /** The object published last, for message-thread readers. */
    std::shared_ptr<const T> get() const noexcept { return current; }

    /** The object published last, or nullptr before the first publish. Valid for the current and the next block. */
    const T* getForAudioThread() const noexcept { return live.load(); }

    /** Releases every retired object that no audio thread can still be using. */
    void collectRetired()
    {
        if (retired.empty())
            return;

        if (!clock.isAnyStreamRunning())
        {
            retired.clear();
            return;
        }

        const auto now = clock.getBlockCounter();
        std::erase_if (retired, [now] (const Retired& r) { return now >= r.stamp + 2; });
    }

    /** How many replaced objects still wait to be released. */
    size_t getNumRetired() const noexcept { return retired.size(); }

private:
    struct Retired
    {
        std::shared_ptr<const T> object;
        uint64_t stamp = 0;
    };

    RealtimeSnapshotClock& clock;
    std::atomic<const T*> live{nullptr};
    std::shared_ptr<const T> current;
    std::vector<Retired> retired;

    RealtimeSnapshot (const RealtimeSnapshot&) = delete;
    RealtimeSnapshot& operator= (const RealtimeSnapshot&) = delete;
};

} // namespace engine
