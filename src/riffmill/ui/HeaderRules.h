#pragma once

#include "riffmill/model/Song.h"

#include <juce_core/juce_core.h>

/*  The rules the Riffmill header and lane rows apply, as plain functions over the song, so that they can be tested
    without a panel. Lanes are counted in the panel's order 0 Pad, 1 Bass, 2 Piano, 3 Guitar, 4 Melody, 5 Drums; a
    lane above 5 counts as Drums and one below 0 as Pad. Message thread only (the pattern lists read the user
    pattern registries). */

namespace riffmill
{
/** The lane's song-wide pattern choice. */
juce::String& lanePatternOf (Song& song, int lane);
const juce::String& lanePatternOf (const Song& song, int lane);

/** The lane's own choice in a section's (or the song's) lane patterns. */
juce::String& lanePatternOf (LanePatterns& patterns, int lane);

/** The lane's mute flag. */
bool& laneMutedOf (Song& song, int lane);
bool laneMutedOf (const Song& song, int lane);

/** The lane's General MIDI program; every lane other than Pad, Bass, Piano and Melody gives the guitar's. */
int& laneProgramOf (Song& song, int lane);

/** The lane's solo flag and level. */
bool& laneSoloOf (Song& song, int lane);
int& laneLevelOf (Song& song, int lane);

/** The band MIDI channel (from 0) of a lane: 0, 1, 2, 3, 4 and 9 for the drums. */
int laneChannelOf (int lane);

/** The arrangement engine's id of a lane: "pad", "bass", "piano", "guitar", "melody", "drums". */
juce::String laneEngineId (int lane);

/** The pattern box item that opens the lane's pattern editor; empty for the pad lane and outside 1..5. */
juce::String laneEditItemIdOf (int lane);

/** True when the id is the edit item of one of the lanes 1 to 5. */
bool isLaneEditItem (const juce::String& id);

/** The ids behind a lane's pattern box: Auto (empty), "off", the lane's built-in then user pattern ids, and last
    the lane's edit item when it has one. */
juce::StringArray lanePatternIdList (int lane);

/** The text of a pattern box item for an id. */
juce::String lanePatternText (const juce::String& id);

/** The song's "swing" for an item of the Feel box (1 Feel: Default ... 5 Hard shuffle). */
double swingForFeelItem (int item);

/** Sets "beatsPerBar", "compound" and "cutTime" for an item of the Time signature box (1 4/4 ... 6 2/2); any
    other item changes nothing. */
void applyMeterItem (Song& song, int item);

/** The beats per bar a melody editor's grid takes for a meter: 12/8 gives 3, every other meter its own. */
int melodyGridBeats (int beatsPerBar, bool compound);

/** How far the Key box moved, in semitones up 0..11: from the last key's index (a missing one counts as C) to the
    chosen one. */
int keyShiftSemitones (int chosenIndex, int lastKeyIndex);

/** Moves every root and slash bass of a section's chords up cyclically; a root that is no note name counts as C. */
void transposeSectionChords (Section& section, int semitones);
} // namespace riffmill
