#pragma once

#include "riffmill/model/Song.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <vector>

/*  The engine's chord vocabulary: the nineteen quality ids with their notes, the major and natural minor scales,
    the diatonic triads of a key and the genre colour of roman-numeral chords. Pure functions; the tables are
    built on first use and only read afterwards (message thread). */

namespace riffmill
{
/** One row of the quality interval table: a quality id and its semitones above the root (may exceed 11). */
struct QualityIntervals
{
    juce::String id;
    std::vector<int> intervals;
};

/** The nineteen quality ids with their intervals, in table order; built once and never changed. */
const std::vector<QualityIntervals>& qualityIntervalTable();

/** The intervals of a quality id (exact, case-sensitive), or nullptr when the table lacks it. */
const std::vector<int>* findQualityIntervals (const juce::String& quality);

/** True only for the exact mode text "minor"; every other text selects the major scale. */
bool isMinorMode (const juce::String& mode);

/** Semitones of degrees 1..7 of the major or the natural minor scale. */
const std::array<int, 7>& scaleSemitones (bool minor);

/** Quality ids of the diatonic triads on degrees 1..7 of the major or the natural minor scale. */
const std::array<const char*, 7>& diatonicTriads (bool minor);

/** The note name the given number of semitones (any sign, any size) above a key index. */
juce::String noteAt (int keyIndex, int semitones);

/** The note name 0..11 semitones above a note name (an unknown name counts as "C"). */
juce::String transposeNote (const juce::String& name, int semitones);

/** The diatonic triad on a degree (clamped to 1..7) of a key and mode, as a new default chord. */
Chord diatonicChord (const juce::String& key, const juce::String& mode, int degree);

/** The scale degree 1..7 of a root in a key; a root outside the scale counts as degree 1. */
int degreeOfRoot (const juce::String& root, int keyIndex, bool minor);

/** The progression key of a genre: "50s", "blues", "jazz", "country", "folk", "rnb", "rock", "orchestral" or
    "pop". It selects the progression tables and the colour rule. */
juce::String progressionKey (const juce::String& genre);

/** The same lookup under the name the song renderer's side uses. */
inline juce::String progressionFlavour (const juce::String& genre)
{
    return progressionKey (genre);
}

/** The richer quality that replaces a plain triad written as a numeral, by the genre's colour rule. */
juce::String colourQuality (const juce::String& progressionKey, bool lowerCaseNumeral, int degree, int accidental,
                            bool minorKey);

/** Appends the diatonic triad of a degree, with its quality replaced when one is given. */
void addDiatonicChord (juce::Array<Chord>& list, const juce::String& key, const juce::String& mode, int degree,
                       std::optional<juce::String> quality = std::nullopt);

} // namespace riffmill
