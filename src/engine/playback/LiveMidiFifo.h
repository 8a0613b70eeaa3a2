#pragma once

#include "engine/plugins/MidiMessageArray.h"

#include <array>

namespace engine
{

/** Live MIDI for one track: messages pushed from any thread, drained by the audio thread at block start.

    Producers are serialised by a spin lock that only non-audio threads take; the audio thread reads through the
    lock-free FIFO. A full FIFO drops the message and counts it.
*/
class LiveMidiFifo
{
public:
    static constexpr int capacity = 1024;

    LiveMidiFifo() = default;

    /** [any but audio] Queues a short message; false (and counted) when full or not a short message. */
    bool push (const juce::MidiMessage&, MPESourceID) noexcept;

    /** [audio] Moves every queued message into dest at the given sample offset. */
    void drainInto (MidiMessageArray& dest, double sampleOffset) noexcept;

    /** [any but audio] Forgets every message queued so far; safe while the audio thread drains, which skips them. */
    void clear() noexcept;

    int getNumDropped() const noexcept { return numDropped.load(); }
    int getNumQueued() const noexcept { return fifo.getNumReady(); }

private:
    struct Message
    {
        juce::uint8 data[3]{};
        juce::uint8 size = 0;
        MPESourceID source;
    };

    juce::AbstractFifo fifo{capacity};
    std::array<Message, (size_t)capacity> messages{};
    juce::SpinLock producerLock;
    std::atomic<int> numDropped{0};

    // Only the reader may move the FIFO's read end, so a clear marks how many messages the reader is to skip.
    juce::int64 numPushed = 0;             // under producerLock
    std::atomic<juce::int64> skipBefore{0}; // messages numbered below this are dropped
    juce::int64 numDrained = 0;            // audio thread only

    JUCE_DECLARE_NON_COPYABLE (LiveMidiFifo)
};

} // namespace engine
