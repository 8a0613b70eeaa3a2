#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <initializer_list>
#include <utility>

namespace drumtest
{
/** A one-track drum file at 480 ticks a quarter, notes on channel 10 a sixteenth long at their ticks, with a time
    signature at its start when numerator is above 0; an older file there is replaced. */
inline juce::File writeDrums (const juce::File& file, std::initializer_list<std::pair<int, int>> tickAndNote,
                              int numerator = 0, int denominator = 4)
{
    juce::MidiMessageSequence track;

    if (numerator > 0)
        track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (numerator, denominator), 0.0);

    for (const auto& [tick, note] : tickAndNote)
    {
        track.addEvent (juce::MidiMessage::noteOn (10, note, (juce::uint8)100), tick);
        track.addEvent (juce::MidiMessage::noteOff (10, note), tick + 60);
    }

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    file.deleteFile();
    juce::FileOutputStream out (file);
    midi.writeTo (out);
    return file;
}
} // namespace drumtest
