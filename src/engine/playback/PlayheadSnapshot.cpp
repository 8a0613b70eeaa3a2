/*
 * Publishes and reads the playhead through a counter that is odd during a write and even between
 * writes. The fields are relaxed atomics, so a copy taken during a write is well defined but may
 * mix two blocks; the counter tells whether it counts.
 */
#include "engine/playback/PlayheadSnapshot.h"

namespace engine
{

void PlayheadSeqLock::write (const PlayheadSnapshot& s) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    const auto seq = sequence.load (relaxed);
    sequence.store (seq + 1, relaxed);
    // Keeps the field stores below from showing ahead of the odd count. Paired with the reader's
    // acquire fence, a reader that picks up a new field also finds the count changed.
    std::atomic_thread_fence (std::memory_order_release);

    playing.store (s.playing, relaxed);
    recording.store (s.recording, relaxed);
    looping.store (s.looping, relaxed);
    renderTime.store (s.renderTime, relaxed);
    audibleTime.store (s.audibleTime, relaxed);
    blockSeconds.store (s.blockSeconds, relaxed);
    loopStart.store (s.loopStart, relaxed);
    loopEnd.store (s.loopEnd, relaxed);
    blockCounter.store (s.blockCounter, relaxed);
    wallClockSeconds.store (s.wallClockSeconds, relaxed);

    // From 6 the count goes to 7 and then 8. The release makes the fields visible to a reader that
    // loads 8.
    sequence.store (seq + 2, std::memory_order_release);
}

bool PlayheadSeqLock::read (PlayheadSnapshot& out) const noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;

    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const auto before = sequence.load (std::memory_order_acquire);

        if ((before & 1) != 0)
            continue;

        PlayheadSnapshot s;
        s.playing = playing.load (relaxed);
        s.recording = recording.load (relaxed);
        s.looping = looping.load (relaxed);
        s.renderTime = renderTime.load (relaxed);
        s.audibleTime = audibleTime.load (relaxed);
        s.blockSeconds = blockSeconds.load (relaxed);
        s.loopStart = loopStart.load (relaxed);
        s.loopEnd = loopEnd.load (relaxed);
        s.blockCounter = blockCounter.load (relaxed);
        s.wallClockSeconds = wallClockSeconds.load (relaxed);
        std::atomic_thread_fence (std::memory_order_acquire);

        if (sequence.load (relaxed) == before)
        {
            out = s;
            return true;
        }
    }

    return false;
}

PlayheadSnapshot PlayheadSeqLock::read() const noexcept
{
    PlayheadSnapshot s;

    if (read (s))
    {
        // Only tried: while another reader holds the lock, this one still returns its own fresh
        // copy.
        const juce::SpinLock::ScopedTryLockType lock (lastReadLock);

        if (lock.isLocked())
            lastRead = s;

        return s;
    }

    // Before a first successful read() this is a default snapshot, stopped at zero.
    const juce::SpinLock::ScopedLockType lock (lastReadLock);
    return lastRead;
}

} // namespace engine
