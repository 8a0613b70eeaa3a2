#pragma once

#include "riffmill/model/Song.h"

namespace riffmill
{
/*  The names the band's lanes can play, the genre and variation lists of the style box, and the song's current
    sound as lane choices. Every call builds a new list from the built-in tables and the user registries as they
    stand. Message thread only. */

/** The pattern ids a lane chooser offers for "pad", "melody", "bass", "piano", "guitar", "drums" or "fill": the
    built-in ids, then the names of the lane's user patterns (those with an empty name left out). Melody lists its
    user names before the built-in motifs, and pad has no user patterns. Any other lane text gives an empty list. */
juce::StringArray patternIdsForLane (const juce::String& lane);

/** The built-in fill ids of the fill editor's "Start from" menu. */
juce::StringArray fillNames();
/** The 32 built-in drum groove ids of the drum editor's "Start from" menu. */
juce::StringArray drumGrooveIds();
/** The 22 built-in bass ids of the bass editor's "Start from" menu. */
juce::StringArray bassPatternIds();
/** The 31 built-in piano ids of the piano editor's "Start from" menu. */
juce::StringArray pianoPatternIds();
/** The 18 built-in guitar ids of the guitar editor's "Start from" menu. */
juce::StringArray guitarPatternIds();

/** The eight built-in genres, then every other genre of the built-in and then the user presets, in order of first
    appearance. */
juce::StringArray genreNames();

/** The genre's catalogue variation names, then the variation names of its presets; "Default" alone when there
    are none. A song's variation number indexes this list. */
juce::StringArray variationNamesForGenre (const juce::String& genre);

/** The song's current sound: its resolved song-level pad, bass, piano, guitar, drums, fill, fillIn and melody
    (the patch texts stay empty), with the resolved voicing and swing given back through the out-parameters. */
LanePatterns currentStyleParts (const Song& song, juce::String& voicing, double& swing);

/** The pattern that the section's "piano", "guitar" or "drums" lane plays under the song's resolved style;
    empty for any other lane. */
juce::String styleLanePattern (const Song& song, const juce::String& sectionId, const juce::String& lane);
} // namespace riffmill
