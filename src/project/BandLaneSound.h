#pragma once

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "riffmill/band/BandRig.h"

/** A band lane's sound on a project track: its VST3 instrument and its effect chain from the band rig, as a send
    puts them on the lane's new track. Message thread; the changes go through the edit's undo manager, so they
    belong to the send's undo step. */
namespace zell
{
/** A new plugin for an identifier, not yet in any list: a "vst" plugin made from the engine's known-plugin list when
    the list knows the identifier, else a built-in plugin whose type name is the identifier; none when neither can
    be made. */
engine::Plugin::Ptr makePluginForId (engine::Edit&, const juce::String& identifier);

/** Gives a track a lane's sound. A VST3 lane's instrument (from the known list with the lane's saved state and
    program, else through makePluginForId) goes first in the chain, in place of the track's instruments; those are
    removed only once the new one exists, so a lane whose instrument is missing keeps the track's own sound. Then
    the lane's effects are appended in chain order (their saved states are not applied). Lanes of other kinds get
    only their effects. Returns a sentence for each plugin that could not be made, naming it and the track; empty
    when everything went on. */
juce::StringArray applyBandLaneToTrack (engine::Edit&, engine::AudioTrack&, const BandLane&);
} // namespace zell
