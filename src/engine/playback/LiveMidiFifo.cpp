/*
 * Hands short MIDI messages to the audio thread through a preallocated ring. push and clear take
 * producerLock, while drainInto takes no lock and moves the read end. Clearing therefore only
 * records how many messages have been pushed, and the next drain discards up to that count.
 */
#include "engine/playback/LiveMidiFifo.h"

namespace engine
{

bool LiveMidiFifo::push (const juce::MidiMessage& message, MPESourceID source) noexcept
{
    const auto size = message.getRawDataSize();

    if (size <= 0 || size > 3)
    {
        ++numDropped;
        return false;
    }

    const juce::SpinLock::ScopedLockType lock (producerLock);
    const auto scope = fifo.write (1);

    if (scope.blockSize1 + scope.blockSize2 == 0)
    {
        ++numDropped;
        return false;
    }

    auto& m = messages[(size_t)(scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
    const auto* raw = message.getRawData();

    for (int i = 0; i < 3; ++i)
        m.data[i] = i < size ? raw[i] : 0;

    m.size = (juce::uint8)size;
    m.source = source;
    ++numPushed;
    return true;
}

void LiveMidiFifo::drainInto (MidiMessageArray& dest, double sampleOffset) noexcept
{
    const auto skip = skipBefore.load (std::memory_order_acquire);
    const auto scope = fifo.read (fifo.getNumReady());
    scope.forEach (
        [&] (int index)
        {
            // Counts in push order: with numDrained at 3 and skip at 5, messages 3 and 4 are
            // consumed but not added.
            if (numDrained++ >= skip)
                dest.addRaw (messages[(size_t)index].data, messages[(size_t)index].size, sampleOffset,
                             messages[(size_t)index].source);
        });
}

void LiveMidiFifo::clear() noexcept
{
    const juce::SpinLock::ScopedLockType lock (producerLock);
    skipBefore.store (numPushed, std::memory_order_release);
}

} // namespace engine
