#pragma once

#include "riffmill/band/BandRig.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>

class SongPreviewPlayer;

namespace engine
{
class Engine;
} // namespace engine

namespace bandlanes
{
/** The lanes whose rig instruments the band player plays: Pad, Bass, Piano, Guitar and Melody. The drums stay on
    the SoundFont's drum kit. */
constexpr int playedLanes = 5;

/** Per lane, the key of the instrument that last failed to load, so the same failure is told once. */
using FailedKeys = std::array<juce::String, BandRig::numLanes>;

/** Which sound a rig lane's VST3 instrument is: its identifier, "|", its program, "|", its saved state text's
    64-bit hash in lower-case hex. Empty for a lane that is not a VST3 instrument with an identifier. */
juce::String instrumentKey (const BandLane&);

/** What the player is told of a lane that did not load. */
juce::String didNotLoadMessage (const juce::String& pluginName, const juce::String& laneName);

/** Gives the player the rig's instruments of lanes 0..4, each made only when its key differs from the one the player
    holds and from the lane's last failure. A lane that is no VST3 lane goes back to its SoundFont sound; one whose
    plugin is not in the engine's known list, or cannot be made, keeps its SoundFont sound, its key goes into failed
    and tell gets its message once. Instances are made at the device's rate and block size (48000 Hz and 512 samples
    without a device), given the lane's saved state and program. Message thread. */
void loadInto (SongPreviewPlayer&, engine::Engine&, const BandRig&, FailedKeys& failed,
               const std::function<void (const juce::String& message)>& tell);
} // namespace bandlanes
