/*
 * Circular store for short MIDI messages: push writes behind the newest and overwrites the oldest
 * when full, and moveInto copies everything out in arrival order and empties the ring.
 */
#include "engine/recording/LiveMidiRing.h"

namespace engine
{

LiveMidiRing::LiveMidiRing (int capacity)
    : slots ((size_t)juce::jmax (1, capacity))
{
}

void LiveMidiRing::push (const juce::MidiMessage& message, double editTime) noexcept
{
    const auto size = message.getRawDataSize();

    if (size <= 0 || size > 3 || message.isSysEx())
        return;

    // With 4 slots, oldest 3 and 4 kept, oldest wraps to 0 and the new message lands in slot (0 +
    // 3) % 4 = 3, just vacated.
    if (numKept == slots.size())
    {
        oldest = (oldest + 1) % slots.size();
        --numKept;
    }

    auto& slot = slots[(oldest + numKept) % slots.size()];
    std::copy_n (message.getRawData(), size, slot.data);
    slot.size = (juce::uint8)size;
    slot.timeStamp = message.getTimeStamp();
    slot.editTime = editTime;
    ++numKept;
}

void LiveMidiRing::moveInto (juce::Array<TimedMidiMessage>& out)
{
    out.ensureStorageAllocated (out.size() + (int)numKept);

    for (size_t i = 0; i < numKept; ++i)
    {
        const auto& slot = slots[(oldest + i) % slots.size()];
        out.add ({juce::MidiMessage (slot.data, slot.size, slot.timeStamp), slot.editTime});
    }

    oldest = 0;
    numKept = 0;
}

} // namespace engine
