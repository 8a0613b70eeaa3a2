#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace engine
{
class ChordTrack;
class Edit;
class TempoSequence;
} // namespace engine

/** The chord track in and out as plain rules: chord text onto the track, the chords as MIDI notes, as a line of
    names and as the song chart Riffmill reads ("C / / / | Am / / / | F / G / | C / / /"). */
namespace zell
{
/** One chord read from the chord track, in beats. */
struct ChordTrackChord
{
    juce::String name;
    double endBeat = 0.0;
    double startBeat = 0.0;
};

/** Every chord clip of the track with a name (zell::chordClipName), sorted by start (clip order among equal
    starts); none for a null track. Message thread. */
std::vector<ChordTrackChord> listChordTrackChords (engine::ChordTrack*, const engine::TempoSequence&);

/** The names joined by single blanks, as "Copy chords as text" puts them on the clipboard. */
juce::String chordNamesAsText (const std::vector<ChordTrackChord>&);

//==============================================================================
/** The bar length chord text is laid out in: quarter notes per bar rounded to the nearest whole number, halves to
    the even neighbour (7/8 counts 4, 5/8 counts 2), at least 1. */
int chordTextBeatsPerBar (double quarterNotesPerBar);

/** The chords of a text from beat 0 as the list the chord track is replaced with: objects of "name", "beat" and
    "beats". An empty array when the text holds no chord. */
juce::var chordListFromText (const juce::String& text, int beatsPerBar);

//==============================================================================
/** A note of the chords written as MIDI: beats from the MIDI clip's start. */
struct ChordNote
{
    int pitch = 0;
    double startBeat = 0.0, lengthBeats = 0.0;

    bool operator== (const ChordNote&) const = default;
};

/** The notes of each chord that zell::parseChordSymbol reads: its root in the octave starting at note 48 plus
    each tone (held to 0..127), from the chord's start less clipStartBeat, at least 0.1 beat long. chordsWritten
    counts the chords that gave notes. */
std::vector<ChordNote> chordNotesOf (const std::vector<ChordTrackChord>&, double clipStartBeat, int& chordsWritten);

inline constexpr int chordNoteVelocity = 90;

//==============================================================================
/** The meter Riffmill gets for a time signature (each part at least 1): quarter notes per bar rounded halves to
    even, at least 1, and whether it is compound (eighths, numerator divisible by 3). */
struct RiffmillMeter
{
    int beatsPerBar = 4;
    bool compound = false;
};

RiffmillMeter riffmillMeterOf (int numerator, int denominator);

/** The tempo Riffmill gets: the BPM rounded, halves to even. */
int riffmillTempoOf (double bpm);

/** A marker as the chart reads it. */
struct ChartMarker
{
    double beat = 0.0;
    juce::String name;
};

/** The chart's sections: names and their chord lines. */
struct ChordChart
{
    juce::StringArray sectionNames, chordLines;
};

/** The song chart of the chords that start in [fromBeat, toBeat) (a negative bound is none), in slots of one
    denominator note and bars of numerator slots of the first time signature, from the start of the bar of the
    first chord (barStartOf maps a beat to the start of its bar; when empty, bars of the first signature from beat
    0). The markers, in the marker list's order, name the first section or start one at the chord slot nearest to
    them; unnamed sections are "Verse", then "Section 2", "Section 3" ... Empty when no chord is used. */
ChordChart chordChartOf (std::vector<ChordTrackChord> chords, const std::vector<ChartMarker>& markers, int numerator,
                         int denominator, double fromBeat = -1.0, double toBeat = -1.0,
                         const std::function<double (double)>& barStartOf = {});

/** chordChartOf for the edit's chord track, its markers, its first time signature and its own bar lines; empty
    without a chord track. Message thread. */
ChordChart chordChartOfEdit (engine::Edit&, double fromBeat = -1.0, double toBeat = -1.0);
} // namespace zell
