#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace engine
{

/** The audio side's block clock, which tells the message thread when a replaced snapshot can no longer be in use.

    Every stream that reads snapshots (the device hub, a playback context, an offline render) registers with
    streamStarted(), calls blockStarted() with its id first thing in each block, and ends with streamStopped(). Each
    stream counts its own blocks, so a fast stream (an offline render) never makes an object look released while a
    slow one (the device) is still inside the block that loaded it. All members are lock-free and may be called from
    any thread; makeStamp() and hasPassed() allocate and belong to the message thread.
*/
class RealtimeSnapshotClock
{
public:
    using StreamID = int;
    static constexpr StreamID noStream = -1;

    RealtimeSnapshotClock() = default;

    /** The process-wide clock that snapshots use unless they are given another. */
    static RealtimeSnapshotClock& getInstance() noexcept
    {
        static RealtimeSnapshotClock instance;
        return instance;
    }

    /** Called before the first block of a stream can run; the id goes to blockStarted and streamStopped. */
    StreamID streamStarted() noexcept
    {
        runningStreams.fetch_add (1);

        for (StreamID id = 0; id < maxTrackedStreams; ++id)
        {
            auto generation = slots[(size_t) id].generation.load();

            if ((generation & 1) == 0 && slots[(size_t) id].generation.compare_exchange_strong (generation, generation + 1))
                return id;
        }

        // More streams than slots: this one is untracked, and nothing retired is released while it runs.
        untrackedStreams.fetch_add (1);
        return noStream;
    }

    /** Called once the last block of a stream has returned. */
    void streamStopped (StreamID id) noexcept
    {
        if (isTracked (id))
            slots[(size_t) id].generation.fetch_add (1);
        else
            decrementIfPositive (untrackedStreams);

        decrementIfPositive (runningStreams);
    }

    /** Called by a stream's audio thread at the start of each block, before it loads any snapshot. */
    void blockStarted (StreamID id) noexcept
    {
        blockCounter.fetch_add (1);

        if (isTracked (id))
            slots[(size_t) id].blocks.fetch_add (1);
    }

    /** Blocks started by all streams together. */
    uint64_t getBlockCounter() const noexcept { return blockCounter.load(); }
    bool isAnyStreamRunning() const noexcept { return runningStreams.load() > 0; }

    /** Where every running stream stood when an object was retired. */
    struct Stamp
    {
        struct Entry
        {
            int slot;
            uint64_t generation, blocks;
        };

        std::vector<Entry> streams;
        bool untracked = false;
    };

    Stamp makeStamp() const
    {
        Stamp stamp;
        stamp.untracked = untrackedStreams.load() > 0;

        for (int id = 0; id < maxTrackedStreams; ++id)
        {
            const auto generation = slots[(size_t) id].generation.load();

            if ((generation & 1) != 0)
                stamp.streams.push_back ({id, generation, slots[(size_t) id].blocks.load()});
        }

        return stamp;
    }

    /** True once every stream that ran at the stamp has started two more blocks or has stopped. */
    bool hasPassed (const Stamp& stamp) const noexcept
    {
        if (! isAnyStreamRunning())
            return true;

        if (stamp.untracked && untrackedStreams.load() > 0)
            return false;

        for (const auto& entry : stamp.streams)
        {
            const auto& slot = slots[(size_t) entry.slot];

            if (slot.generation.load() == entry.generation && slot.blocks.load() < entry.blocks + 2)
                return false;
        }

        return true;
    }

    static constexpr int maxTrackedStreams = 64;

private:
    struct Slot
    {
        std::atomic<uint64_t> generation{0}; // odd while a stream holds the slot
        std::atomic<uint64_t> blocks{0};
    };

    static bool isTracked (StreamID id) noexcept { return id >= 0 && id < maxTrackedStreams; }

    template <typename Int>
    static void decrementIfPositive (std::atomic<Int>& value) noexcept
    {
        auto n = value.load();
        while (n > 0 && ! value.compare_exchange_weak (n, n - 1))
        {
        }
    }

    std::array<Slot, maxTrackedStreams> slots{};
    std::atomic<uint64_t> blockCounter{0};
    std::atomic<int> runningStreams{0}, untrackedStreams{0};

    RealtimeSnapshotClock (const RealtimeSnapshotClock&) = delete;
    RealtimeSnapshotClock& operator= (const RealtimeSnapshotClock&) = delete;
};

//======================================================================================================================
/** Hands an immutable object from the message thread to the audio thread without locks.

    The message thread builds a `const T` and publishes it; the audio thread loads the raw pointer at block start and
    may use it for that block and the next. A replaced object is kept on a retire list, stamped with where each running
    stream stood, and released on the message thread once every one of them has started two more blocks (or stopped),
    or at once when no stream runs.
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
            retired.push_back ({std::move (previous), clock.makeStamp()});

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

        std::erase_if (retired, [this] (const Retired& r) { return clock.hasPassed (r.stamp); });
    }

    /** How many replaced objects still wait to be released. */
    size_t getNumRetired() const noexcept { return retired.size(); }

private:
    struct Retired
    {
        std::shared_ptr<const T> object;
        RealtimeSnapshotClock::Stamp stamp;
    };

    RealtimeSnapshotClock& clock;
    std::atomic<const T*> live{nullptr};
    std::shared_ptr<const T> current;
    std::vector<Retired> retired;

    RealtimeSnapshot (const RealtimeSnapshot&) = delete;
    RealtimeSnapshot& operator= (const RealtimeSnapshot&) = delete;
};

} // namespace engine
