#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The tempo and meter of a standard MIDI file, read once from a loaded juce::MidiFile and carried as a plain value.

    Both lists are ascending by position (quarter notes from the file's start). After zell::readMidiTempoMap no two
    neighbouring tempo points differ by less than 0.01 BPM, no two neighbouring time signatures are equal, and a
    list that is not empty starts at 0.
*/
struct MidiTempoMap
{
    /** A tempo from a position on. */
    struct Tempo
    {
        double quarterNote = 0.0;
        double bpm = 120.0;

        bool operator== (const Tempo&) const = default;
    };

    /** A time signature from a position on: a numerator of 1..32 over a power of two of 1..64. */
    struct TimeSig
    {
        double quarterNote = 0.0;
        int numerator = 4;
        int denominator = 4;

        bool operator== (const TimeSig&) const = default;
    };

    juce::Array<Tempo> tempos;
    juce::Array<TimeSig> timeSigs;

    /** Quarter notes that come before the music proper (a count-in); 0 as read from a file. */
    double leadInQuarters = 0.0;

    bool operator== (const MidiTempoMap&) const = default;
};

namespace zell
{
/** The tempo map of a loaded MIDI file (timestamps still in ticks); the empty map for SMPTE timing. Tempo and meter
    events are read with the MIDI import's checked readers, so malformed ones are skipped alike. Changes nothing and
    never fails. Any thread. */
MidiTempoMap readMidiTempoMap (const juce::MidiFile& file);
} // namespace zell
