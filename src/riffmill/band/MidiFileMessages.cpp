/*
 * Reads a MIDI file and merges its tracks into one sequence in seconds.
 */
#include "riffmill/band/MidiFileMessages.h"

std::optional<juce::MidiMessageSequence> readMidiFileMessages (const juce::File& file)
{
    juce::FileInputStream in (file);
    juce::MidiFile midi;

    if (!in.openedOk() || !midi.readFrom (in))
        return std::nullopt;

    // Converted before merging, because tempo events in one track set the timing of the others
    // too.
    midi.convertTimestampTicksToSeconds();
    juce::MidiMessageSequence messages;

    for (int track = 0; track < midi.getNumTracks(); ++track)
        messages.addSequence (*midi.getTrack (track), 0.0);

    messages.sort();
    return messages;
}
