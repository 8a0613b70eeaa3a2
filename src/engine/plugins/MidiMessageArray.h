#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace engine
{

/** Who sent a MIDI message: a device, a clip or a keyboard. Made by MidiMessageArray::createUniqueMPESourceID. */
struct MPESourceID
{
    juce::uint32 id = 0;

    bool operator== (const MPESourceID& other) const noexcept { return id == other.id; }
};

/** A block's MIDI for a plugin: short messages stamped with a sample offset from the block's first sample.

    Its storage is allocated once, in the constructor, so adding, sorting and clearing never allocate and are safe on
    the audio thread. Messages beyond the capacity, and messages longer than three bytes (sysex), are dropped and
    counted. One thread uses an array at a time.
*/
class MidiMessageArray
{
public:
    /** One short message: status and up to two data bytes. */
    struct Event
    {
        double sampleOffset = 0.0;
        MPESourceID source;
        juce::uint8 data[3]{};
        juce::uint8 size = 0;

        juce::MidiMessage toMidiMessage() const noexcept;
        int getChannel() const noexcept { return (data[0] & 0x0f) + 1; }
        bool isNoteOn() const noexcept { return (data[0] & 0xf0) == 0x90 && data[2] != 0; }
        bool isNoteOff() const noexcept
        {
            return (data[0] & 0xf0) == 0x80 || ((data[0] & 0xf0) == 0x90 && data[2] == 0);
        }
        bool isController() const noexcept { return (data[0] & 0xf0) == 0xb0; }
        int getNoteNumber() const noexcept { return data[1]; }
        int getVelocity() const noexcept { return data[2]; }
        int getControllerNumber() const noexcept { return data[1]; }
        int getControllerValue() const noexcept { return data[2]; }
    };

    static constexpr int defaultCapacity = 4096;

    explicit MidiMessageArray (int capacity = defaultCapacity);

    /** [any] A new id, never returned before in this process. */
    static MPESourceID createUniqueMPESourceID() noexcept;

    /** [audio] Adds a message; false when it was dropped (too long, or the array is full). */
    bool add (const juce::MidiMessage&, double sampleOffset, MPESourceID = {}) noexcept;
    bool addRaw (const juce::uint8* data, int size, double sampleOffset, MPESourceID = {}) noexcept;

    /** [audio] Adds a note on, note off or controller on a channel 1..16. */
    bool addNoteOn (int channel, int note, int velocity, double sampleOffset) noexcept;
    bool addNoteOff (int channel, int note, double sampleOffset) noexcept;
    bool addController (int channel, int controller, int value, double sampleOffset) noexcept;

    /** [audio] Orders the messages by sample offset, keeping the order of equal offsets. */
    void sortByTimestamp() noexcept;

    void clear() noexcept { numEvents = 0; }
    bool isEmpty() const noexcept { return numEvents == 0; }
    int size() const noexcept { return numEvents; }
    int getCapacity() const noexcept { return (int)events.size(); }

    const Event& operator[] (int index) const noexcept { return events[(size_t)index]; }
    const Event* begin() const noexcept { return events.data(); }
    const Event* end() const noexcept { return events.data() + numEvents; }

    /** Messages dropped since construction because the array was full or a message was too long. */
    int getNumDropped() const noexcept { return numDropped; }

private:
    std::vector<Event> events;
    int numEvents = 0;
    int numDropped = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMessageArray)
};

} // namespace engine
