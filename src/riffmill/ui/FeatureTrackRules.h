#pragma once

#include "riffmill/model/Song.h"

#include <juce_audio_basics/juce_audio_basics.h>

/*  The texts and choices of the feature tracks and pattern blocks that need no window: what the Feature Tracks
    window says about a track, which track it opens on, how an edited track is stored, and what the strip rows
    beside the lanes read. Pure; any thread (describeAudio looks at the file system). */

namespace riffmill
{
/** The chooser's item for track index (0..3): "Feature N", then for a track with content ":  " with its name (or
    "(part)") and "  (audio)" or "  (MIDI)". */
juce::String featureChooserItemText (int index, const FeatureTrack& track);

/** The title line: the name (or "(part)") with "   -   audio" or "   -   " and its General MIDI program; an empty
    track invites an import. */
juce::String describeTrack (const FeatureTrack& track);

/** Notes on a recording in that song: a missing file, a stretch of more than 15 %, sections with their own tempo,
    and that audio keeps its pitch. Empty for a track without audio. */
juce::String describeAudio (const FeatureTrack& track, const Song& song);

/** Where a MIDI part's first sounding note lies in its file ("First note: file bar 2, beat 1.50"); "No notes in
    the file." when none sounds; empty for a track without MIDI, bytes that are no MIDI file or SMPTE timing. */
juce::String describeMidi (const FeatureTrack& track);

/** The track the Feature Tracks window shows after an opening with index: index 0 or more picks it (3 at most);
    -1 keeps the shown track in an open window, and in a new one picks the last of the leading tracks with content
    (track 1 when none has any; the shown track when all four have). */
int featureTrackToShow (const Song& song, int index, int shownTrack, bool windowExisted);

/** Where an imported MIDI part plays in a song, and the words the import's toast adds after the part's name. */
struct FeatureMidiPlacement
{
    int startBar = 1;       ///< the song bar the part starts on, at least 1
    int fromBar = 1;        ///< the file's bar that lands there
    double leadBeats = 0.0; ///< beats by which the part moves later (negative: it begins before the song)
    juce::String note;      ///< empty, or " - at bar ..." / " - a Band-in-a-Box part: ..."

    bool operator== (const FeatureMidiPlacement&) const = default;
};

/** The placement of a MIDI part (timestamps in ticks) named name in song: a clip saved from a project carries a
    "ZBPS" tag (the first one with a positive bar counts) and lines up by its section when the song has one of that
    name, else at its bar; a part that begins before the song is moved to bar 1 with its lead beats lowered. A file
    without a tag that holds chords is a Band-in-a-Box part and skips its two count-in bars; anything else plays as
    written from bar 1. */
FeatureMidiPlacement placeFeatureMidi (const juce::MidiFile& file, const Song& song, const juce::String& name);

/** The record as stored: patch and level held to 0..127, a start bar below 1 made 1. */
FeatureTrack clampedFeatureTrack (FeatureTrack track);

/** A feature strip row's text: "F" + (row + 1) + ": " then "♫ " for audio and the name, or "—" when empty. */
juce::String featureStripText (int row, const FeatureTrack& track);

/** A block strip row's text: "B" + (row + 1) + ": " then the name with " @" and its bars, or " (whole song)";
    "—" for a block without MIDI. */
juce::String blockStripText (int row, const PatternBlock& block);

/** Whether the strip shows a row dim: empty or muted. */
inline bool featureStripDim (const FeatureTrack& track)
{
    return !track.isUsed() || track.muted;
}
inline bool blockStripDim (const PatternBlock& block)
{
    return block.midi.isEmpty() || block.muted;
}

//==============================================================================
// Pattern blocks.

/** The bars of a play-at text: split at commas and blanks, each read by its sign and leading digits, those
    of 0 or less and repeats dropped, in the typed order. */
juce::Array<int> parseBarList (const juce::String& text);

/** Bars as the play-at field shows them: decimal numbers joined by ", ". */
juce::String barListText (const juce::Array<int>& bars);

/** parseBarList, then barListText: "5 25,,5 x 40" gives "5, 25, 40". */
juce::String normaliseBarList (const juce::String& text);

/** What the play-at field's text means: "= loops the whole song", "= once, at that bar" or "= at each of those
    bars". */
juce::String atBarsDescription (const juce::String& fieldText);

/** The Pattern Blocks window's summary for the slots (counted from 0) that hold MIDI, shown counted from 1. */
juce::String blocksPlayingSummary (const juce::Array<int>& loadedSlots);

/** A block's name from its file: the file name without folder and extension. */
juce::String patternBlockName (const juce::File& file);

/** Whether a dropped path is a MIDI phrase: ".mid" or ".midi", case ignored. */
bool isMidiPhrasePath (const juce::String& path);

/** Whether a path names a recording a feature track takes: ".wav", ".mp3", ".flac", ".aif" or ".aiff", case
    ignored. */
bool isFeatureAudioFile (const juce::String& path);

/** Whether a dropped path is a feature-track file: a MIDI file or a WAV, MP3, FLAC or AIFF recording. */
bool isFeatureTrackPath (const juce::String& path);
} // namespace riffmill
