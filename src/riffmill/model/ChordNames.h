#pragma once

#include "riffmill/model/Song.h"

#include <juce_core/juce_core.h>

/*  The names every chord of a song is written in: twelve sharp note names for roots and slash basses, and
    nineteen quality ids, each with the suffix shown after the root. The tables are read-only once built, so
    every function here may be called from any thread without a lock. */

namespace riffmill
{
/** The twelve note names "C", "C#", "D" ... "B" (sharps only), indexed by pitch class from C.

    Use it as a list (`noteNames[i]`, `noteNames.size()`, range-for) or take the underlying array with
    `noteNames()`. The array itself is a function-local static filled before main() runs, so no other static
    initialiser can ever see it half-built. */
struct NoteNameList
{
    /** The twelve names as an array. */
    const juce::StringArray& operator()() const;

    /** The name of a pitch class 0..11; an empty string outside that range. */
    const juce::String& operator[] (int pitchClass) const;

    /** Always 12. */
    constexpr int size() const noexcept { return 12; }

    const juce::String* begin() const { return operator()().begin(); }
    const juce::String* end() const { return operator()().end(); }

    operator const juce::StringArray&() const { return operator()(); }
};

/** The twelve sharp note names, from "C" to "B". */
inline constexpr NoteNameList noteNames{};

/** The pitch class 0..11 of one of the twelve names, matched exactly and case-sensitively. Any other text
    (flats, lower case, blanks, empty) gives 0. */
int noteIndex (const juce::String& name);

/** The pitch class 0..11 of any semitone count, negative ones included. */
constexpr int pitchClassOf (int semitones) noexcept
{
    return ((semitones % 12) + 12) % 12;
}

/** True for a note letter "A" to "G" in either case. */
bool isNoteLetter (juce::juce_wchar c) noexcept;

/** True for a capital note letter "A" to "G". */
bool isCapitalNoteLetter (juce::juce_wchar c) noexcept;

/** The pitch class 0..11 of a name's first letter (a capital "A" to "G") and a "#" or "b" right after it, so that
    "Cb" is 11 and "B#" is 0; -1 when the name does not begin with such a letter. */
int pitchClassOfName (const juce::String& name);

/** The nineteen quality ids a chord may hold, in the order of the chord vocabulary: "maj", "min", "dim", "aug",
    "sus2", "sus4", "dom7", "maj7", "min7", "dom9", "halfdim", "6", "min6", "dom13", "add9", "69", "maj9", "min9",
    "7sus4". */
const juce::StringArray& qualityIds();

/** True when the text is one of the nineteen quality ids (exact, case-sensitive). */
bool isQualityId (const juce::String& qualityId);

/** The suffix shown after the root for a quality id ("" for "maj", "m" for "min", "m7b5" for "halfdim", "6/9"
    for "69" ...); an empty string for a text that is not a quality id. */
juce::String qualitySuffix (const juce::String& qualityId);

/** The chord's name without a slash bass: the root text unchanged, then the quality's suffix. An unknown id adds
    nothing. */
juce::String chordSymbol (const juce::String& root, const juce::String& qualityId);

/** The chord's full display name: its symbol, then "/" and the bass when the bass is set and differs from the
    root (exact comparison). */
juce::String chordLabel (const Chord& chord);
} // namespace riffmill
