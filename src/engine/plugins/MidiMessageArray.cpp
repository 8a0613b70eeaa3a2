/*
 * Stores short MIDI messages in a fixed block of events, with numEvents marking how many are in
 * use. The add methods all end in addRaw, which alone checks a message and counts the rejected
 * ones.
 */
#include "engine/plugins/MidiMessageArray.h"

namespace engine
{

juce::MidiMessage MidiMessageArray::Event::toMidiMessage() const noexcept
{
    // Short messages live inside the MidiMessage object, so this does not allocate.
    switch (size)
    {
    case 1:
        return juce::MidiMessage (data[0], sampleOffset);
    case 2:
        return juce::MidiMessage (data[0], data[1], sampleOffset);
    default:
        return juce::MidiMessage (data[0], data[1], data[2], sampleOffset);
    }
}

MidiMessageArray::MidiMessageArray (int capacity)
    : events ((size_t)std::max (1, capacity))
{
}

MPESourceID MidiMessageArray::createUniqueMPESourceID() noexcept
{
    // Counting starts at 1, so the first ids differ from the 0 of a default MPESourceID.
    static std::atomic<juce::uint32> next{1};
    return {next.fetch_add (1)};
}

bool MidiMessageArray::add (const juce::MidiMessage& message, double sampleOffset, MPESourceID source) noexcept
{
    return addRaw (message.getRawData(), message.getRawDataSize(), sampleOffset, source);
}

bool MidiMessageArray::addRaw (const juce::uint8* data, int size, double sampleOffset, MPESourceID source) noexcept
{
    // The first byte must have its top bit set, as a status byte does; data without one is refused
    // and counted too.
    if (data == nullptr || size <= 0 || size > 3 || numEvents >= (int)events.size() || (data[0] & 0x80) == 0)
    {
        ++numDropped;
        return false;
    }

    auto& e = events[(size_t)numEvents++];
    e.sampleOffset = sampleOffset;
    e.source = source;
    e.size = (juce::uint8)size;

    // Unused bytes are zeroed, so a reused slot shows nothing of its earlier message.
    for (int i = 0; i < 3; ++i)
        e.data[i] = i < size ? data[i] : 0;

    return true;
}

bool MidiMessageArray::addNoteOn (int channel, int note, int velocity, double sampleOffset) noexcept
{
    // Channel 10 gives status 0x99. Velocity is at least 1, because a note on with velocity 0
    // means note off.
    const juce::uint8 d[3]{(juce::uint8) (0x90 | ((channel - 1) & 0x0f)), (juce::uint8) (note & 0x7f),
                           (juce::uint8)juce::jlimit (1, 127, velocity)};
    return addRaw (d, 3, sampleOffset);
}

bool MidiMessageArray::addNoteOff (int channel, int note, double sampleOffset) noexcept
{
    const juce::uint8 d[3]{(juce::uint8) (0x80 | ((channel - 1) & 0x0f)), (juce::uint8) (note & 0x7f), 0};
    return addRaw (d, 3, sampleOffset);
}

bool MidiMessageArray::addController (int channel, int controller, int value, double sampleOffset) noexcept
{
    const juce::uint8 d[3]{(juce::uint8) (0xb0 | ((channel - 1) & 0x0f)), (juce::uint8) (controller & 0x7f),
                           (juce::uint8) (value & 0x7f)};
    return addRaw (d, 3, sampleOffset);
}

void MidiMessageArray::sortByTimestamp() noexcept
{
    // Insertion sort: stable, in place, and nearly free for the mostly ordered blocks it sees.
    for (int i = 1; i < numEvents; ++i)
    {
        const auto e = events[(size_t)i];
        int j = i - 1;

        // The strict comparison stops at an equal offset: offsets 5, 9, 5 become 5, 5, 9 with the
        // first 5 still in front.
        while (j >= 0 && events[(size_t)j].sampleOffset > e.sampleOffset)
        {
            events[(size_t)j + 1] = events[(size_t)j];
            --j;
        }

        events[(size_t)j + 1] = e;
    }
}

} // namespace engine
