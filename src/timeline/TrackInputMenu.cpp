/*
 * Builds a track's input menu as plain data, turns the id picked from it back into an action, and
 * sets or reads the track's MIDI channel through a patch bay plugin in its chain. buildInputMenu
 * and inputMenuAction need the same context, because the id of a device is its position in the
 * context's list of inputs. The channel is not stored as a number for the track: it is read back
 * from the patch bay's mapping, and no patch bay means no filter.
 */
#include "timeline/TrackInputMenu.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/plugins/MidiPatchBayPlugin.h"
#include "engine/plugins/PluginCache.h"

namespace
{
using Entry = zell::HeaderMenuEntry;
} // namespace

zell::HeaderMenu zell::buildInputMenu (const InputMenuContext& context)
{
    HeaderMenu menu;
    // Ticked when no choice is stored. A choice that is not in the list ticks neither this entry
    // nor a device.
    menu.push_back (menuItem (inputDefaultId, context.midi ? "All controllers" : "Auto (next free input)", true,
                              context.chosen.isEmpty()));
    menu.push_back (menuSeparator());

    // A disabled line in place of an empty list; inputMenuAction gives its id no action.
    if (context.inputs.empty())
        menu.push_back (menuItem (inputNoneAvailableId,
                                  context.midi ? "(no MIDI inputs available)" : "(no audio inputs available)", false));

    // Ids count up from inputFirstDeviceId by position, so the third input has id 102.
    for (size_t i = 0; i < context.inputs.size(); ++i)
        menu.push_back (menuItem (inputFirstDeviceId + (int)i, context.inputs[i].name, true,
                                  context.inputs[i].identifier == context.chosen));

    menu.push_back (menuSeparator());

    // Audio menus end with the pair switch; the channel submenu below is for MIDI tracks.
    if (!context.midi)
    {
        menu.push_back (menuItem (inputStereoPairsId, "Stereo input pairs", true, context.stereoPairs));
        return menu;
    }

    Entry channels;
    channels.kind = Entry::Kind::submenu;
    channels.text = "MIDI channel";
    channels.entries.push_back (menuItem (inputChannelOmniId, "Omni (all channels)", true, context.channel == 0));
    channels.entries.push_back (menuSeparator());

    // The id carries the channel: 203 is channel 3, and inputMenuAction subtracts the same base
    // again.
    for (int n = 1; n <= 16; ++n)
        channels.entries.push_back (menuItem (inputChannelOmniId + n,
                                              n == 10 ? juce::String ("Channel 10 (Drums - any key plays the kit)")
                                                      : "Channel " + juce::String (n),
                                              true, context.channel == n));

    menu.push_back (std::move (channels));
    return menu;
}

zell::InputMenuAction zell::inputMenuAction (const InputMenuContext& context, int result)
{
    using Kind = InputMenuAction::Kind;

    if (result == inputDefaultId)
        return {Kind::chooseInput, {}, 0};

    // Checked against the size of the context's own list, so the index below stays within it.
    if (result >= inputFirstDeviceId && result < inputFirstDeviceId + (int)context.inputs.size())
        return {Kind::chooseInput, context.inputs[(size_t) (result - inputFirstDeviceId)].identifier, 0};

    // The Omni id itself gives channel 0 and 210 gives channel 10.
    if (context.midi && result >= inputChannelOmniId && result <= inputChannelOmniId + 16)
        return {Kind::setChannel, {}, result - inputChannelOmniId};

    if (!context.midi && result == inputStereoPairsId)
        return {Kind::toggleStereoPairs, {}, 0};

    return {};
}

juce::String zell::inputButtonLabel (bool midi, const std::vector<AudioRecorder::InputPair>& enabled,
                                     const juce::String& chosen)
{
    const juce::String fallback = midi ? "All" : "In";

    if (chosen.isEmpty())
        return fallback;

    for (const auto& input : enabled)
        if (input.identifier == chosen)
        {
            // An audio input named "Input 3 + 4" shows as "3+4"; a name without a digit or sign
            // leaves nothing and falls back to "In".
            const auto label = midi ? input.name.substring (0, 6) : input.name.retainCharacters ("0123456789+&");
            return label.isEmpty() ? fallback : label;
        }

    return fallback;
}

engine::MidiPatchBayPlugin* zell::findMidiPatchBay (const engine::AudioTrack& track)
{
    for (auto* plugin : track.pluginList.getPlugins())
        if (auto* bay = dynamic_cast<engine::MidiPatchBayPlugin*> (plugin))
            return bay;

    return nullptr;
}

void zell::setMidiInputChannel (engine::AudioTrack& track, int channel)
{
    auto* bay = findMidiPatchBay (track);

    if (channel <= 0)
    {
        if (bay != nullptr)
            bay->deleteFromParent();

        return;
    }

    // Held before both uses below, so that the filter and the clips get the same channel: 20
    // becomes 16 for both.
    channel = juce::jmin (channel, 16);

    // An existing patch bay is used again, wherever it stands. A new one goes in at position 0, so
    // that notes are filtered before they reach the plugins after it.
    if (bay == nullptr)
        if (auto made = track.edit.getPluginCache().createNewPlugin (engine::MidiPatchBayPlugin::xmlTypeName, {}))
            bay = dynamic_cast<engine::MidiPatchBayPlugin*> (track.pluginList.insertPlugin (made, 0).get());

    // Without a patch bay the track stays unfiltered, but its clips still take the channel.
    if (bay != nullptr)
    {
        // Clears the earlier connections first; otherwise a change from channel 3 to 5 would let
        // both through.
        bay->blockAll();

        if (channel == 10)
            for (int input = 1; input <= 16; ++input)
                bay->connect (input, 10);
        else
            bay->connect (channel, channel);
    }

    // The undo manager is passed on, so the clips' new channel can be undone.
    for (auto* clip : track.getClips())
        if (auto* midi = dynamic_cast<engine::MidiClip*> (clip))
            midi->getSequence().setMidiChannel (channel, &track.edit.getUndoManager());
}

int zell::getMidiInputChannel (const engine::AudioTrack& track)
{
    if (const auto* bay = findMidiPatchBay (track))
    {
        const auto mapping = bay->getMapping();

        // An entry of 0 means that the input channel is blocked. With channel 5 set, inputs 1 to 4
        // read 0 and input 5 gives 5; with the drum setting, input 1 already gives 10.
        for (int input = 1; input <= 16; ++input)
            if (mapping[(size_t)input] != 0)
                return mapping[(size_t)input];
    }

    return 0;
}

int zell::getTrackMidiChannel (const engine::AudioTrack& track)
{
    if (const auto channel = getMidiInputChannel (track); channel > 0)
        return channel;

    // Without a filter just the drum channel counts: a clip on channel 3 still gives 0.
    for (auto* clip : track.getClips())
        if (auto* midi = dynamic_cast<engine::MidiClip*> (clip))
            if (midi->getSequence().getMidiChannel() == 10)
                return 10;

    return 0;
}
