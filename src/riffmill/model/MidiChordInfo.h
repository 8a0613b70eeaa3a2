#pragma once

#include "riffmill/model/MidiTempoMap.h"

#include <juce_core/juce_core.h>

namespace riffmill
{
/** One chord found in, or written to, a MIDI file. */
struct MidiChordEvent
{
    double beat = 0.0;   ///< start in quarter notes from the file's start
    double length = 0.0; ///< length in quarter notes
    juce::String name;

    bool operator== (const MidiChordEvent&) const = default;
};

/** One song part that a Band-in-a-Box file marks. */
struct MidiPartMark
{
    double beat = 0.0;    ///< quarter notes from the file's start
    double seconds = 0.0; ///< time from the file's start
    juce::String name;    ///< "Part a", "Part b" or "Ending"

    bool operator== (const MidiPartMark&) const = default;
};

/** What a MIDI file holds about chords and song parts. A plain value; an empty record (everything 0 or empty,
    isChordFile false) means that the file holds nothing usable. */
struct MidiChordInfo
{
    juce::Array<MidiPartMark> parts;    ///< in time order
    juce::Array<MidiChordEvent> chords; ///< in time order
    juce::Array<juce::uint8> partCodes; ///< one per bar from the file's start: 0 none, 1 part a, 2 part b
    bool isChordFile = false;           ///< a chord-marker file or a file of chord-name markers
    double bpm = 0.0;                   ///< of the file's first tempo event; 0 without one
    double endSeconds = 0.0;            ///< end of the last bar the part codes cover; 0 without part codes
    double lastBarSeconds = 0.0;        ///< duration of that bar; 0 without part codes
    MidiTempoMap tempoMap;              ///< the file's tempo points and time signatures
    double countInBeats = 0.0;          ///< quarter notes to skip before the music

    /** Whether the record says nothing about the file. */
    bool isEmpty() const { return *this == MidiChordInfo(); }

    bool operator== (const MidiChordInfo&) const = default;
};
} // namespace riffmill
