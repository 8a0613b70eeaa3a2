/*
 * Ties tracks to the parts of a band through a text key, so that marks and names can be compared
 * as plain strings. A track's band mark comes first; without one its name decides, with a lane
 * name reduced to its lane number. The search for the earlier band likewise turns to names and
 * clip types only when no track is marked.
 */
#include "project/BandTracks.h"

#include "engine/model/MidiClip.h"
#include "riffmill/band/BandRig.h"

namespace
{
juce::String laneKey (int lane)
{
    return "lane " + juce::String (lane);
}

/** A track named as the band names its lanes: "Bass (Acoustic Bass)", or the drums alone. */
bool isLaneTrackName (const juce::String& name)
{
    const auto trimmed = name.trim();

    if (bandLaneIndex (trimmed) < 0)
        return false;

    return (trimmed.contains (" (") && trimmed.endsWith (")")) || trimmed.equalsIgnoreCase ("Drums");
}

bool holdsOnlyMidiClips (const engine::AudioTrack& track)
{
    const auto clips = track.getClips();

    // An empty track would pass the loop below untested.
    if (clips.isEmpty())
        return false;

    for (auto* clip : clips)
        if (dynamic_cast<const engine::MidiClip*> (clip) == nullptr)
            return false;

    return true;
}
} // namespace

juce::String zell::bandKeyForName (const juce::String& name)
{
    const auto trimmed = name.trim();
    const auto lane = bandLaneIndex (trimmed);
    auto key = lane >= 0 ? laneKey (lane) : trimmed;
    const juce::String feature ("Feature ");

    // "feature 3" and "Feature 3 solo" both give "Feature 3", while "Feature 0" and "Feature x"
    // keep the key found above.
    if (trimmed.length() >= feature.length() && trimmed.substring (0, feature.length()).equalsIgnoreCase (feature))
        if (const auto slot = trimmed.substring (feature.length()).getIntValue(); slot > 0)
            key = feature + juce::String (slot);

    return key;
}

juce::String zell::bandKeyOf (const engine::Track& track)
{
    // The mark outranks the name, so a renamed track keeps its key.
    if (track.state.hasProperty (IDs::zellRiffmillBand))
        return track.state[IDs::zellRiffmillBand].toString();

    const auto name = track.getName();
    const auto lane = bandLaneIndex (name);
    return lane >= 0 ? laneKey (lane) : name;
}

juce::Array<engine::AudioTrack*> zell::findBandTracks (const engine::Edit& edit)
{
    juce::Array<engine::AudioTrack*> marked, named;

    for (auto* track : edit.getAudioTracks())
    {
        if (track->state.hasProperty (IDs::zellRiffmillBand))
            marked.add (track);
        else if (isLaneTrackName (track->getName()) && holdsOnlyMidiClips (*track))
            named.add (track);
    }

    return marked.isEmpty() ? named : marked;
}
