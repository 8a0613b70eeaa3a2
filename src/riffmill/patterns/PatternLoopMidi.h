#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace riffmill
{
/** The pattern editors' loops end alike: all-notes-off on the channel at the loop's end tick, the last event (a
    looping player takes the loop's length from it), then one track as a type-1 file at 960 ticks per quarter
    note. Any thread. */
juce::MemoryBlock finishPatternLoop (juce::MidiMessageSequence& track, int channel, int endTick);
} // namespace riffmill
