#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace engine
{

/** A MIDI message with the edit time it was heard at. */
struct TimedMidiMessage
{
    juce::MidiMessage message;
    double editTime = 0.0;
};

/** The newest messages that reached one target of a MIDI input, for a reader that shows what is being played.

    The storage is made once, at construction; push never allocates or frees, and when the ring is full it drops the
    oldest message in constant time. Only short messages (up to three bytes) are kept, since a longer one would need
    the heap on the pushing thread. Not thread-safe: the owner keeps pushes and reads apart.
*/
class LiveMidiRing
{
public:
    explicit LiveMidiRing (int capacity);

    /** Keeps the message, dropping the oldest when full; ignores system exclusive and longer messages. */
    void push (const juce::MidiMessage&, double editTime) noexcept;

    /** Moves every kept message into out, oldest first, and empties the ring. */
    void moveInto (juce::Array<TimedMidiMessage>& out);

    int getNumKept() const noexcept { return (int)numKept; }
    int getCapacity() const noexcept { return (int)slots.size(); }

private:
    struct Slot
    {
        juce::uint8 data[3]{};
        juce::uint8 size = 0;
        double timeStamp = 0.0, editTime = 0.0;
    };

    std::vector<Slot> slots;
    size_t oldest = 0, numKept = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiveMidiRing)
};

} // namespace engine
