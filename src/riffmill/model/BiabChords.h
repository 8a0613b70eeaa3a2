#pragma once

#include "riffmill/model/ChordNames.h"
#include "riffmill/model/MidiChordInfo.h"
#include "riffmill/model/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

/*  Chord names, chord notes and bar text the way Band-in-a-Box reads them. Plain functions without state: any
    thread. */

namespace riffmill
{
/** The Band-in-a-Box name of a chord label (as chordLabel writes it): the root and the slash bass stay as they are,
    and the qualities Band-in-a-Box spells differently ("maj7", "maj9", "sus4", "7sus4", "add9", "6/9", "aug") are
    renamed. */
juce::String biabChordName (const juce::String& label);

/** The MIDI notes that sound a Band-in-a-Box chord name: the slash bass (when there is one) in the octave from 48,
    then the root in the octave from 60 with the quality's intervals, in interval order. Empty for a name that does
    not begin with a capital note letter. */
juce::Array<int> chordNotesFromName (const juce::String& name);

/** The bar lines of the Band-in-a-Box song text for a rendered band: bars from the first chord to the end of the
    last, each "|", its part mark, and its beat slots, four bars to a line. chords are the band's timed chords in
    time order, sections its section marks, bedMidi its MIDI file (read for the time signatures). mixedMeters, when
    given, receives whether some but not all of the band's meters are compound. Empty when there are no chords. */
juce::String biabBarsFromBed (const juce::MemoryBlock& bedMidi, const juce::Array<MidiChordEvent>& chords,
                              const juce::Array<SectionMark>& sections, bool* mixedMeters = nullptr);

/** A band's timed chords as MIDI chord events (beat, length and name from start, length and label). */
juce::Array<MidiChordEvent> chordEventsFromTimedChords (const juce::Array<TimedChord>& chords);

//==============================================================================
/** A time signature of a MIDI file, at a position in quarter notes. */
struct MeterPoint
{
    double quarterNote = 0.0;
    int numerator = 4;
    int denominator = 4;

    /** Denominator 8 with a numerator that divides by 3 (6/8, 9/8, 12/8 ...). */
    bool isCompound() const { return denominator == 8 && numerator % 3 == 0; }
};

/** Every time signature of a MIDI file in time order, positions counted with at least 1 tick per quarter note. */
juce::Array<MeterPoint> meterPointsOf (const juce::MidiFile& file);

/** Whether there is at least one meter and every one is compound. */
bool allMetersCompound (const juce::Array<MeterPoint>& meters);

/** Whether some meter is compound but not every one. */
bool metersMixCompound (const juce::Array<MeterPoint>& meters);

/** Reads MIDI bytes into file; false (and file left empty) when they are not a readable MIDI file. */
bool readMidiBytes (const juce::MemoryBlock& bytes, juce::MidiFile& file);
} // namespace riffmill
