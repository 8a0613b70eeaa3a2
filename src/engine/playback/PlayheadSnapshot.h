#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace engine
{

/** The playhead as the audio thread left it after its last block. */
struct PlayheadSnapshot
{
    bool playing = false, recording = false, looping = false;
    double renderTime = 0.0, audibleTime = 0.0, blockSeconds = 0.0, loopStart = 0.0, loopEnd = 0.0;
    uint64_t blockCounter = 0;

    /** When the block started, on the clock MIDI input stamps its messages with
        (juce::Time::getMillisecondCounterHiRes() / 1000): with audibleTime it maps a message's time to edit time. */
    double wallClockSeconds = 0.0;
};

/** A seqlock around a PlayheadSnapshot: one writer (the audio thread) and any number of readers that never hold
    the writer up.

    Readers retry on an odd or changed sequence at most four times; read() then gives the last consistent copy any
    reader of this lock took, so each lock (each edit's playback) keeps its own. The readers share that copy under a
    spin lock of their own, which the writer never takes.
*/
class PlayheadSeqLock
{
public:
    /** [audio] Publishes a new snapshot. */
    void write (const PlayheadSnapshot&) noexcept;

    /** [any] Fills out with a consistent snapshot; false (out unchanged) when the writer kept getting in the way. */
    bool read (PlayheadSnapshot& out) const noexcept;

    /** [any, not the writer] A consistent snapshot, or the last one read from this lock when the writer kept
        getting in the way. */
    PlayheadSnapshot read() const noexcept;

private:
    mutable juce::SpinLock lastReadLock;
    mutable PlayheadSnapshot lastRead;

    std::atomic<uint32_t> sequence{0};
    std::atomic<bool> playing{false}, recording{false}, looping{false};
    std::atomic<double> renderTime{0.0}, audibleTime{0.0}, blockSeconds{0.0}, loopStart{0.0}, loopEnd{0.0},
        wallClockSeconds{0.0};
    std::atomic<uint64_t> blockCounter{0};
};

} // namespace engine
