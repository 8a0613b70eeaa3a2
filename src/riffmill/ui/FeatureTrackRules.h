#pragma once

#include "riffmill/model/Song.h"

#include <juce_core/juce_core.h>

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

/** Whether a dropped path is a feature-track file: a MIDI file or a WAV, MP3, FLAC or AIFF recording. */
bool isFeatureTrackPath (const juce::String& path);
} // namespace riffmill
