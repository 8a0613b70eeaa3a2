#pragma once

#include "riffmill/model/Song.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace riffmill
{
/** The rules of the lyrics and ChordPro tab: the lyric text a song gives, how pasted lyrics are cut into
    [Section] blocks and matched to the song's sections, the ChordPro sheet, and how the sheet is written to disk.
    Plain functions; message thread (the file writes are small and synchronous). */

/** Every section's "[id]" marker, each followed by its lyrics when they are not blank, then an empty line. */
juce::String lyricsTextFromSong (const Song& song);

/** One "[Name]" block of pasted lyrics. */
struct LyricBlock
{
    juce::String name; ///< the marker's text between the brackets, trimmed
    juce::String text; ///< the lines after the marker, blank lines at the start dropped
};

/** Cuts pasted lyrics into blocks at lines of the form "[Name]"; lines before the first marker are ignored. */
juce::Array<LyricBlock> splitLyricBlocks (const juce::String& text);

/** The matching key of a block name or section id: trimmed, lower case, without trailing digits and blanks
    ("Verse 2" gives "verse"). */
juce::String lyricNameKey (const juce::String& name);

/** The lyrics one section takes from a block. */
struct LyricAssignment
{
    int sectionIndex = -1;
    juce::String lyrics; ///< the block's text trimmed at both ends
};

/** Each block goes to the first unclaimed section whose key equals its key, else to the first unclaimed section
    whose key contains it or is contained in it; blocks that find no section are dropped. */
juce::Array<LyricAssignment> matchLyricBlocks (const Song& song, const juce::Array<LyricBlock>& blocks);

/** The status after applying lyrics: "3 sections updated - now Generate ChordPro." */
juce::String lyricsAppliedText (int count);

/** The ChordPro kind of a section id: "chorus" (any id containing chorus), "bridge", else "verse". */
juce::String chordProKind (const juce::String& sectionId);

/** A lyric line with chord names placed before its words: c chords spread over n words with a step of n / c
    (at least 1), each "[name]" written at the start of its word; positions count characters. */
juce::String placeChordsInLine (const juce::String& line, const juce::StringArray& chordNames);

/** The ChordPro sheet (LF line breaks, ending with one) for the song's sections that have chords or lyrics, under
    the given title ("Untitled Song" when blank); nothing when no section has either. A section's chords are spread
    over its lyric lines, except when the lyrics already hold bracketed chords (as a chart import writes them):
    then its lines are written as they stand. */
std::optional<juce::String> buildChordProSheet (const Song& song, const juce::String& title);

/** The file name a download suggests: the title made a legal file name ("song" when blank) plus ".cho". */
juce::String suggestedChordProFileName (const juce::String& title);

/** The file a picked name stands for: ".cho" added when the name has no extension. */
juce::File chordProTargetFor (const juce::File& picked);

/** Writes the sheet as UTF-8 without a byte-order mark with CR LF line breaks, through a temporary file beside the
    target renamed over it; false (the old file left as it was) when that failed. */
bool writeChordProFile (const juce::File& target, const juce::String& sheet);

//==============================================================================
namespace chordProText
{
inline const char* const untitled = "Untitled Song";
inline const char* const nothingToWrite = "Add chords (and ideally lyrics) to at least one section first.";
inline const char* const ready = "ChordPro ready - Download .cho and import into ChordBook Pro / OnSong.";
inline const char* const copied = "Copied .cho to the clipboard.";
inline const char* const sheetHint = "Click Generate ChordPro to build a chord sheet with chords above the lyrics.";
} // namespace chordProText
} // namespace riffmill
