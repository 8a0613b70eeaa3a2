#pragma once

#include "riffmill/model/Song.h"

#include <juce_core/juce_core.h>

namespace riffmill
{
/** Reads chords typed or pasted as text. Two forms, chosen by whether the text holds a "|":
    - a free list: chords separated by blanks, tabs, line breaks, commas or "//", one bar each;
    - bar lines: bars separated by "|" and by line breaks; several chords in a bar share it equally, an empty bar
      ("| |", "| . . . . |") repeats the chord before it, and words that are no chord (%, N.C., x2, a lone "/") are
      skipped. A line's own opening and closing bar lines make no bar, so a grid of lines keeps its bar count.
    Flats are read as their sharps; a suffix that none of the known spellings matches is approximated by the
    nearest quality, and, when log is given, a line "token  →  symbol" is added to it for each such chord.
    The chords have note, quality, bass and barFraction set (0 for a whole bar, 1/n for n chords in one bar);
    everything else is a new chord's default. Empty when the text holds no chord. Any thread. */
/** The pieces of a text between any of the separator characters (ASCII), pieces that are empty or only white
    space left out; one pass, so a long pasted line splits in time that grows with its length. */
juce::StringArray splitIntoWords (const juce::String& text, const char* separators);

juce::Array<Chord> parseChordText (const juce::String& text, juce::StringArray* log = nullptr);

/** Reads one chord name such as "Bbmaj7", "C#m7b5" or "D/F#". Returns whether it is a chord; only then are the
    chord's note, quality and bass set. approximated, when given, is cleared at every call and set when the
    quality had to be approximated. */
bool parseChordName (const juce::String& token, Chord& chord, bool* approximated = nullptr);

/** The quality id for the text that follows a chord's root ("m7", "maj7", "sus", "°7" ...). Never fails: an
    unknown suffix gives the nearest of the quality ids, with approximated (when given) set. */
juce::String parseChordQuality (const juce::String& suffix, bool* approximated = nullptr);

/** The chords of a text laid end to end from startBeat for the timeline's chord track: each labelled with its
    full name (slash bass included) and lasting max (1, beatsPerBar) beats times its bar fraction (a whole bar
    when that is 0). */
juce::Array<TimedChord> timedChordsFromText (const juce::String& text, int beatsPerBar, double startBeat);
} // namespace riffmill
