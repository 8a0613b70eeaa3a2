#pragma once

#include "riffmill/model/Song.h"

#include <juce_core/juce_core.h>

#include <map>
#include <utility>
#include <vector>

/*  Roman-numeral progressions and song forms for the song starter: the major and minor catalogues by progression
    key and section role, the numeral reader, the form templates and the named progression presets. Pure
    functions; the catalogues are built on first use and only read afterwards (message thread). */

namespace riffmill
{
/** One progression key's progression texts by section role. Bars are separated by "|", chords inside a bar by
    blanks. The A and B lists are empty except for "jazz"; the Blues list is the same for every key. */
struct ProgressionSet
{
    juce::StringArray intro;  ///< 4 bars each
    juce::StringArray verse;  ///< 8 bars each
    juce::StringArray chorus; ///< 8 bars each
    juce::StringArray bridge; ///< 8 bars each
    juce::StringArray a;      ///< 8 bars each: A sections of an "aaba" form
    juce::StringArray b;      ///< 8 bars each: B sections of an "aaba" form
    juce::StringArray blues;  ///< 12 bars each
};

/** The song starter's request. */
struct StarterSpec
{
    juce::String genre{"pop"};
    int variation = 0; ///< built-in variations of the genre first, then its style presets
    juce::String key{"C"};
    juce::String mode{"major"}; ///< exactly "minor" makes a minor song
    int bpm = 100;
    int beatsPerBar = 4;
    bool compound = false;
    juce::String form{"vcb"};                      ///< "vcb", "vc", "aaba" or "blues"; any other text is the full form
    int introBars = 4;                             ///< 0 or less: no intro
    juce::String ending{"hold"};                   ///< "hold", "button", "fade" or "none"
    std::map<juce::String, int> progressionChoice; ///< per section role, the chosen row (folded into range)
    bool colourful = false;                        ///< play the progressions with the genre's chord colour
};

/** One (role, section name) entry of a form template. */
using FormEntry = std::pair<juce::String, juce::String>;

/** The twelve-bar blues rows of every genre of the major catalogue. */
const juce::StringArray& majorBluesRows();
/** The twelve-bar blues rows of every genre of the minor catalogue. */
const juce::StringArray& minorBluesRows();

/** The major-key catalogue: the nine progression keys to their sets. */
const std::map<juce::String, ProgressionSet>& majorProgressions();
/** The minor-key catalogue: the nine progression keys to their sets. */
const std::map<juce::String, ProgressionSet>& minorProgressions();

/** The catalogues under the names the song renderer's side uses. */
inline const std::map<juce::String, ProgressionSet>& majorProgressionTable()
{
    return majorProgressions();
}
inline const std::map<juce::String, ProgressionSet>& minorProgressionTable()
{
    return minorProgressions();
}

/** The set of a progression key in the minor or major catalogue; the "pop" set for a key it lacks. */
const ProgressionSet& progressionSetFor (const juce::String& progressionKey, bool minor);

/** The list of a set for a section role: A falls back to Verse and B to Bridge when empty, unknown roles take
    Verse. */
const juce::StringArray& progressionListForRole (const ProgressionSet& set, const juce::String& role);

/** Reads one roman-numeral token (accidental, numeral, suffix) in a key and mode. On success `output` becomes a
    new default chord with root and quality set; a non-empty colour key colours a numeral without a suffix. */
bool chordFromNumeral (const juce::String& token, const juce::String& key, const juce::String& mode, Chord& output,
                       const juce::String& colourKey);

/** The chords of a progression text in a key and mode; a bar of n >= 2 chords gives each 1/n of the bar.
    Tokens that do not read are dropped, and a bar without chords disappears. An empty colour genre means plain
    chords. */
juce::Array<Chord> chordsFromProgression (const juce::String& progression, const juce::String& key,
                                          const juce::String& mode, const juce::String& colourGenre);

/** The same reader under the name the song renderer's side uses. */
inline juce::Array<Chord> progressionChords (const juce::String& progression, const juce::String& key,
                                             const juce::String& mode, const juce::String& genre)
{
    return chordsFromProgression (progression, key, mode, genre);
}

/** The (role, section name) pairs of the request's form, with an intro first when introBars is above 0. */
std::vector<FormEntry> starterForm (const StarterSpec& spec);

/** The distinct section roles of the request's form, in order of first appearance. */
juce::StringArray starterSectionNames (const StarterSpec& spec);

/** Bars a section of the role fills: the intro its clamped length (1..8), "Blues" 12, any other role 8. */
int starterSectionBars (const StarterSpec& spec, const juce::String& role);

/** The candidate progression texts for a role: minor catalogue when the mode is exactly "minor". */
juce::StringArray progressionForSection (const StarterSpec& spec, const juce::String& mode, const juce::String& role);

/** The named progression presets as (id, menu label), in menu order. */
std::vector<std::pair<juce::String, juce::String>> progressionPresets();

/** The chords of a named preset in a key and mode, one bar each; an unknown id gives an empty list. */
juce::Array<Chord> presetProgression (const juce::String& presetId, const juce::String& key, const juce::String& mode);

/** The tempo the song starter proposes for a style: a style preset's own tempo, else one that a word of the
    variation name suggests ("ballad", "bossa", ...), else the genre's. */
int suggestedTempo (const juce::String& genre, int variation);

/** A new song written from the request: one section per form entry, every section of a role holding the same
    chords, repeated to the role's length. */
Song buildStarterSong (const StarterSpec& spec);

} // namespace riffmill
