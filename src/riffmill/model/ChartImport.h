#pragma once

#include "riffmill/model/ChordNames.h"
#include "riffmill/model/Song.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace riffmill
{
/** The rules of the chart and chord-list import: how the lines of a pasted chart are told apart, how chords are
    merged into lyric lines, how sections are built from a chart or from headed chord blocks, and the key that fits
    a chord list. Plain functions without state; message thread (they touch nothing shared). */

/** Whether a line holds only chords: it contains "|" and is no tablature, or every word (split at blanks and tabs)
    is a chord with a root letter A to G (either case), an optional "#" or "b", an optional slash bass and a known
    suffix. */
bool isChordLine (const juce::String& line);

/** Whether a line is guitar tablature rather than chords: a staff line whose "|"-separated cells hold only tab marks
    (digits, "-", "h", "p", "/", "\\", "b", "x", "~") after an optional string letter ("E|-----1-2-1-----",
    "b---3h3---|"), or a fingering legend pairing chord names with six-fret strings ("A:      |X02220|"). */
bool isTablatureLine (const juce::String& line);

/** Whether a chord-line word is a chord by the chart's recognition rule. */
bool isChartChordToken (const juce::String& token);

/** Whether a line is a section heading: at most 28 characters after trimming, not a chord line, and its heading
    name starts with one of the section words (verse, chorus, bridge, intro ...), in any case. */
bool isSectionHeading (const juce::String& line);

/** The name a heading line gives its section: trimmed, without surrounding "[...]" or "(...)" and without trailing
    colons ("[Verse 1]" gives "Verse 1", "(Bridge):" gives "Bridge"). */
juce::String sectionHeadingName (const juce::String& line);

/** A lyric line with the chords of the line above written into it in square brackets at their columns
    ("C       G" over "Hello world" gives "[C]Hello wo[G]rld"). Bar and beat marks ("|", "/") are left out. */
juce::String mergeChordsIntoLyric (const juce::String& chordLine, const juce::String& lyricLine);

/** The note appended to an import's status for the chords the parser approximated: empty when there were none,
    else "  (n chords simplified: a; b; c; d; +k more)" with repeated lines dropped. */
juce::String simplifiedChordsNote (const juce::StringArray& log);

/** The pitch class 0..11 of a root name (capital letter A to G, then "#" or "b"); -1 for anything else. */
inline int rootPitchClass (const juce::String& name)
{
    return pitchClassOfName (name);
}

/** How well a chord list fits a key (scale degrees of roots and thirds, the tonic's mode, the fifth, and whether
    the key's root is the first chord's root, firstRoot, a pitch class or -1). */
int keyFitScore (const juce::Array<Chord>& chords, int keyRoot, bool minor, int firstRoot);

/** A key chosen for a chord list. */
struct DetectedKey
{
    int root = 0;
    bool minor = false;
};

/** The first best-fitting of the 24 keys for the chords, majors C to B before minors C to B; nothing for an empty
    list. */
std::optional<DetectedKey> bestKeyForChords (const juce::Array<Chord>& chords);

/** Whether a known key fits the chords well enough to be kept: its score is at least the best score minus half the
    chord count (rounded down) minus 6. */
bool keyFitsWellEnough (const juce::Array<Chord>& chords, int keyRoot, bool minor);

/** A section id or heading for matching: lower case, letters a-z and digits only ("Verse 1:" gives "verse1"). */
juce::String sectionNameKey (const juce::String& name);

/** The index of the song section that takes an imported section's lyrics: an exact key match first, then a key that
    contains, or is contained in, the imported key; sections already matched are passed over. -1 when none. */
int findSectionForImport (const juce::Array<Section>& sections, const juce::String& importedId,
                          const juce::Array<bool>& matched);

/** A section's length in bars: its chords' lengths (bar fraction, else half a bar when split, else one bar), or its
    bar count when that is not above 0, times its repeats (at least 1). */
double sectionLengthBars (const Section& section);

/** The start bar (from 1, rounded to the nearest whole bar) of the first section whose name key equals name's;
    0 when the key is empty or no section matches. */
int startBarOfSection (const Song& song, const juce::String& name);

/** A new section with the defaults, named id. */
Section makeImportedSection (const juce::String& id, const juce::Array<Chord>& chords, const juce::String& lyrics);

/** A chart read into sections, with the parser's approximation log. */
struct ChartRead
{
    juce::Array<Section> sections;
    juce::StringArray log;
};

/** Reads a whole-song chart: headings start sections, chord lines give chords and (merged with the lyric line below
    them) lyric lines, other lines are lyrics. Tablature stays in the lyrics as it is, with no chord written into it.
    A text of nothing but blank lines gives no section. */
ChartRead readChart (const juce::String& text);

/** Headed chord blocks read into sections (the whole-song chord import). */
struct ChordBlocksRead
{
    juce::Array<Section> sections;
    juce::StringArray log;
    int headings = 0;
};

/** Reads chord blocks: every non-blank line that is neither a chord line nor tablature is a heading that names the
    next section; sections are made only where chords follow. */
ChordBlocksRead readChordBlocks (const juce::String& text);

/** The number of chords in all sections. */
int countChords (const juce::Array<Section>& sections);

/** All chords of the sections in order. */
juce::Array<Chord> allChords (const juce::Array<Section>& sections);

/** "s" unless count is 1. */
inline const char* pluralS (int count)
{
    return count == 1 ? "" : "s";
}

//==============================================================================
/** The texts the imports show. */
namespace importText
{
inline const char* const nothingInChart = "Nothing to import - paste a chart with section names (Verse, Chorus...) "
                                          "and chord lines over the words.";
inline const char* const lyricsWithoutChordsTitle = "Lyrics without chords";
inline const char* const lyricsWithoutChordsQuestion =
    "This chart has lyrics but no chords.\n\nAdd the lyrics to your sections - each goes into the section with the "
    "same name (Verse 1, Chorus...), and your chords stay as they are?\n\nOr replace the song with these sections, "
    "which have no chords?";
inline const char* const lyricsWithoutChordsWaiting =
    "This chart has lyrics but no chords - choose how to bring them in.";
inline const char* const headingsButNoChords = "Found headings but no chords under them.";
inline const char* const noSectionsFound =
    "No sections found - put a heading (Intro, Verse 1, Chorus...) above each block of bars.";
inline const char* const pickASection = "Pick a section first.";
inline const char* const noChordsRecognised = "Couldn't recognise any chords - try: C Am F G";
} // namespace importText
} // namespace riffmill
