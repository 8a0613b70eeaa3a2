#pragma once

#include "tracks/AudioRecorder.h"
#include "tracks/TrackHeaderMenu.h"

#include <vector>

namespace engine
{
class AudioTrack;
class MidiPatchBayPlugin;
} // namespace engine

/** A track's input menu as plain data, and the MIDI channel filter it sets: the "midipatchbay" plugin first in
    the track's chain. Message thread only. */
namespace zell
{
/** What the input menu is built from, taken when it opens: a choice is read against this copy of the inputs even
    when the devices change before it arrives. */
struct InputMenuContext
{
    bool midi = false; // the track plays an instrument
    std::vector<AudioRecorder::InputPair> inputs;
    juce::String chosen; // the recorder's choice for the track, empty for all (MIDI) or automatic (audio)
    int channel = 0;     // MIDI: the filter's channel, 0 for Omni
    bool stereoPairs = false;
};

enum InputMenuIds
{
    inputDefaultId = 1,
    inputStereoPairsId = 2,
    inputNoneAvailableId = 90,
    inputFirstDeviceId = 100,
    inputChannelOmniId = 200 // + n for channel n
};

zell::HeaderMenu buildInputMenu (const InputMenuContext&);

/** What a result of the menu does. */
struct InputMenuAction
{
    enum class Kind
    {
        none,
        chooseInput, // the recorder's MIDI or audio input for the track: identifier, empty for the default
        setChannel,  // the MIDI channel filter: channel, 0 for Omni
        toggleStereoPairs
    };

    Kind kind = Kind::none;
    juce::String identifier;
    int channel = 0;
};

InputMenuAction inputMenuAction (const InputMenuContext&, int result);

/** The input button's text: the MIDI input's first 6 characters or "All"; the audio input's digits, "+" and "&"
    or "In". A choice that is not among the enabled inputs reads as the default. */
juce::String inputButtonLabel (bool midi, const std::vector<AudioRecorder::InputPair>& enabled,
                               const juce::String& chosen);

/** The track's first MIDI patch bay, or null. */
engine::MidiPatchBayPlugin* findMidiPatchBay (const engine::AudioTrack&);

/** Channel n (1..16) lets only channel n through (10: every channel plays on 10, the drum kit) with a patch bay
    first in the chain, and puts the track's MIDI clips on n; 0 or less removes the patch bay (Omni), the clips keep
    their channel. Opens no transaction: the changes join the caller's. */
void setMidiInputChannel (engine::AudioTrack&, int channel);

/** The channel the filter passes: the output of the lowest mapped input channel, 0 without one. */
int getMidiInputChannel (const engine::AudioTrack&);

/** The channel the track's notes use: the filter's, else 10 when one of its MIDI clips is on 10, else 0. */
int getTrackMidiChannel (const engine::AudioTrack&);
} // namespace zell
