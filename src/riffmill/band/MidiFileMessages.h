#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

/** Every track's messages of a MIDI file merged in time order, stamped in seconds from its start (meta events
    included); nothing when the file cannot be opened or is no MIDI file. Any thread. */
std::optional<juce::MidiMessageSequence> readMidiFileMessages (const juce::File&);
