#pragma once

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "tracks/TrackIdentifiers.h"

#include <juce_data_structures/juce_data_structures.h>

/** The tracks a Riffmill send puts into the project stay known as the band: each carries the band key of the part
    it holds (a lane, or a feature track), so that a later send can replace them, add to them or warn about playing on
    top of them. Message thread. */
namespace zell
{
namespace IDs
{
// On a marker's state: a section marker a band send made, which the next send with sections replaces.
inline const juce::Identifier zellRMMarker ("zellRMMarker");
} // namespace IDs

/** The band key of a name, for the tracks a send has just made: "lane N" for a lane name, else the trimmed name;
    then a name starting "Feature " (any case) with a whole number above 0 after it gives "Feature N". */
juce::String bandKeyForName (const juce::String& name);

/** The band key of an existing track: its band mark, else "lane N" for a lane name, else its name as it stands. */
juce::String bandKeyOf (const engine::Track&);

/** The earlier band's tracks in track order: every audio track with a band mark, at any depth; when there is none,
    the tracks named as the band names its lanes ("Bass (Acoustic Bass)", or "Drums" in any case) that hold only MIDI
    clips, at least one. */
juce::Array<engine::AudioTrack*> findBandTracks (const engine::Edit&);
} // namespace zell
