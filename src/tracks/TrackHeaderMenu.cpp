/*
 * Describes a track's context menu as plain data, turns that into a JUCE popup, and applies the
 * choices that act on the track itself. buildTrackHeaderMenu() only reads the track; toPopupMenu()
 * converts the entries, and the chosen id comes back to applyHeaderMenuChoice(). Lists use a base
 * id plus an offset, and buses and MIDI targets are collected again when the choice is applied, so
 * both sides must use the same helper functions in the same order. Ids that belong to the header's
 * callbacks are not handled here and make applyHeaderMenuChoice() return false.
 */
#include "tracks/TrackHeaderMenu.h"

#include "app/NotAvailable.h"
#include "engine/model/AudioClipBase.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/MidiClip.h"
#include "engine/plugins/AutomatableParameter.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "mixer/StripParts.h"
#include "plugins/SoundFontPlugin.h"
#include "tracks/TakeTracks.h"
#include "tracks/TrackHeaderRules.h"

namespace zell
{
HeaderMenuEntry menuItem (int id, const juce::String& text, bool enabled, bool ticked)
{
    HeaderMenuEntry entry;
    entry.id = id;
    entry.text = text;
    entry.enabled = enabled;
    entry.ticked = ticked;
    return entry;
}

HeaderMenuEntry menuSeparator()
{
    HeaderMenuEntry entry;
    entry.kind = HeaderMenuEntry::Kind::separator;
    return entry;
}

HeaderMenuEntry menuSectionHeader (const juce::String& text)
{
    HeaderMenuEntry entry;
    entry.kind = HeaderMenuEntry::Kind::header;
    entry.text = text;
    return entry;
}

HeaderMenuEntry menuSubmenu (const juce::String& name, std::vector<HeaderMenuEntry> entries, bool enabled)
{
    HeaderMenuEntry entry;
    entry.kind = HeaderMenuEntry::Kind::submenu;
    entry.text = name;
    entry.enabled = enabled;
    entry.entries = std::move (entries);
    return entry;
}

namespace
{
/** An item whose command comes from outside: disabled and saying so while that command is missing. */
HeaderMenuEntry command (int id, const juce::String& text, bool available, bool enabled = true)
{
    // The text depends on availability alone. An item that is merely disabled for now, such as
    // inserting a file into a frozen track, is greyed without being described as missing.
    return menuItem (id, offeredItemText (text, available), available && enabled);
}

engine::VolumeAndPanPlugin* volumePluginOf (const engine::AudioTrack& track)
{
    // Null when the track has no such plugin, so callers check before they reach for its
    // parameters.
    return track.pluginList.findFirstPluginOfType<engine::VolumeAndPanPlugin>();
}

bool isAutomated (const engine::AutomatableParameter* parameter)
{
    // Active automation counts even without points, since a curve emptied of its last point can
    // still hold the parameter. Testing for points alone would hide the item that releases it.
    return parameter != nullptr && (parameter->hasAutomationPoints() || parameter->isAutomationActive());
}

SoundFontPlugin* soundFontOf (const engine::AudioTrack& track)
{
    return track.pluginList.findFirstPluginOfType<SoundFontPlugin>();
}

bool hasDrumClip (const engine::AudioTrack& track)
{
    for (auto* clip : track.getClips())
        if (auto* midi = dynamic_cast<engine::MidiClip*> (clip);
            midi != nullptr && midi->getSequence().getMidiChannel() == 10)
            return true;

    return false;
}

bool hasAudioClip (const engine::AudioTrack& track)
{
    for (auto* clip : track.getClips())
        if (dynamic_cast<engine::AudioClipBase*> (clip) != nullptr)
            return true;

    return false;
}

// The order is shared by the mode names in the menu and by the id offsets, so offset 2 is latch in
// both building and applying. Reordering this array alone would make a name set the wrong mode.
constexpr engine::AutomationMode modes[] = {engine::AutomationMode::read, engine::AutomationMode::touch,
                                            engine::AutomationMode::latch, engine::AutomationMode::write};
} // namespace

bool anyClipFollowsTempo (const engine::AudioTrack& track)
{
    for (auto* clip : track.getClips())
        if (auto* audio = dynamic_cast<engine::AudioClipBase*> (clip); audio != nullptr && audio->getAutoTempo())
            return true;

    return false;
}

juce::String headerDeleteText (int selectedCount, bool selected, int takeCount)
{
    // The plural text needs this header to be part of the selection. With three tracks selected, a
    // selected header reads "Delete 3 tracks", while an unselected one with two takes reads
    // "Delete track and its 2 takes".
    if (selectedCount > 1 && selected)
        return "Delete " + juce::String (selectedCount) + " tracks";

    if (takeCount < 1)
        return "Delete track";

    return "Delete track and its " + juce::String (takeCount) + (takeCount == 1 ? " take" : " takes");
}

// The buses keep the edit's track order, and a bus's position here becomes its id offset in the
// menu.
juce::Array<engine::AudioTrack*> groupBusesOf (const engine::Edit& edit)
{
    juce::Array<engine::AudioTrack*> buses;

    for (auto* track : edit.getAudioTracks())
        if (isGroupBus (*track))
            buses.add (track);

    return buses;
}

bool hasInstrumentOrMidiInput (const engine::AudioTrack& track)
{
    // One matching plugin is enough, wherever it stands in the list.
    for (auto* plugin : track.pluginList.getPlugins())
        if (plugin != nullptr && (plugin->isSynth() || plugin->takesMidiInput()))
            return true;

    return false;
}

juce::Array<engine::AudioTrack*> midiSendCandidates (const engine::AudioTrack& track)
{
    juce::Array<engine::AudioTrack*> candidates;

    // Leaves out the track itself, group buses and tracks with nothing to receive MIDI. Tracks
    // that already output to this one or feed into it are left out too, because sending to them
    // would close a loop.
    for (auto* other : track.edit.getAudioTracks())
        if (other != &track && !isGroupBus (*other) && hasInstrumentOrMidiInput (*other) &&
            !other->getOutput().outputsToTrack (track) && !other->getOutput().feedsInto (track))
            candidates.add (other);

    return candidates;
}

HeaderMenu buildTrackHeaderMenu (const engine::AudioTrack& track, const HeaderMenuContext& context)
{
    // A frozen track disables the file insertion and the mono switch below, while the freeze item
    // changes its text to offer the way back.
    const auto frozen = track.isFrozen (engine::FreezeType::individual);
    HeaderMenu menu;
    menu.push_back (command (headerDeleteId,
                             headerDeleteText (context.selectedCount, context.selected, context.takeCount),
                             context.canDelete));
    menu.push_back (command (headerFreezeId, frozen ? "Unfreeze track" : "Freeze track (save CPU)", context.canFreeze));
    menu.push_back (command (headerBounceId, "Bounce track to new audio track", context.canBounce));
    menu.push_back (command (headerDuplicateId, "Duplicate track", context.canDuplicate));
    menu.push_back (command (headerInsertTrackId, "Insert audio track below", context.canInsertTrack));
    menu.push_back (
        command (headerInsertFileId, "Insert audio file at the playhead...", context.canInsertFile, !frozen));
    menu.push_back (menuItem (headerMonoId, "Mono (mix left + right)", !frozen, hasMonoPlugin (track)));
    menu.push_back (menuSeparator());

    menu.push_back (command (headerAutomateVolumeId, "Automate volume", context.canAutomate));
    menu.push_back (command (headerAutomatePanId, "Automate pan", context.canAutomate));
    auto* volume = volumePluginOf (track);
    const auto volumeAutomated = volume != nullptr && isAutomated (volume->volParam);
    const auto panAutomated = volume != nullptr && isAutomated (volume->panParam);

    // The clear items appear only where there is something to clear, and the combined one only
    // when both parameters are automated.
    if (volumeAutomated)
        menu.push_back (menuItem (headerClearVolumeId, "Clear volume automation"));

    if (panAutomated)
        menu.push_back (menuItem (headerClearPanId, "Clear pan automation"));

    if (volumeAutomated && panAutomated)
        menu.push_back (menuItem (headerClearBothId, "Clear all automation (volume + pan)"));

    std::vector<HeaderMenuEntry> modeItems;
    const char* const modeNames[] = {"Read", "Touch", "Latch", "Write"};

    // Name, mode and id offset share the index i, so the loop's limit has to match the length of
    // both arrays.
    for (int i = 0; i < 4; ++i)
        modeItems.push_back (menuItem (headerFirstModeId + i, modeNames[i], true, track.getAutomationMode() == modes[i]));

    menu.push_back (menuSubmenu ("Automation mode", std::move (modeItems)));

    if (hasAudioClip (track))
    {
        auto follow = command (headerFollowTempoId, "Follow project tempo (all clips)", context.canFollowTempo);
        follow.ticked = anyClipFollowsTempo (track);
        menu.push_back (follow);
    }

    // Offered only when the track has both a SoundFont plugin and a clip on the drum channel, and
    // below only if the font lists at least one kit.
    if (auto* font = soundFontOf (track); font != nullptr && hasDrumClip (track))
    {
        std::vector<HeaderMenuEntry> kits;

        for (const auto& [number, name] : font->getDrumKits())
            kits.push_back (menuItem (headerFirstDrumKitId + number, name, true, font->getDrumKit() == number));

        if (!kits.empty())
            menu.push_back (menuSubmenu ("Drum kit", std::move (kits)));
    }

    std::vector<HeaderMenuEntry> colours;
    const auto own = track.getColour();
    // The lowest ARGB value with any alpha is 0x01000000, so a fully transparent colour counts as
    // not set: 0x00ff0000 is no own colour, 0xffff0000 is one.
    const auto hasOwnColour = own.getARGB() >= 0x1000000u;
    auto none = command (headerDefaultColourId, "Default", context.canChooseColour);
    none.ticked = !hasOwnColour;
    colours.push_back (none);
    colours.push_back (menuSeparator());
    const auto choices = trackColourChoices();

    for (int i = 0; i < choices.size(); ++i)
    {
        // The extra 1 steps over the default item's id; handleMenuResult() in the header subtracts
        // it again.
        auto choice = command (headerDefaultColourId + 1 + i, choices[i].name, context.canChooseColour);
        // An own colour that is not among the choices leaves this whole submenu without a tick.
        choice.ticked = hasOwnColour && own == choices[i].colour;
        choice.colour = choices[i].colour;
        colours.push_back (choice);
    }

    menu.push_back (menuSubmenu ("Colour", std::move (colours)));

    const auto& output = track.getOutput();

    // Without a group bus the whole submenu is left out, the master item included.
    if (const auto buses = groupBusesOf (track.edit); !buses.isEmpty())
    {
        std::vector<HeaderMenuEntry> busItems;

        for (int i = 0; i < buses.size(); ++i)
            busItems.push_back (
                menuItem (headerFirstBusId + i, buses[i]->getName(), true, output.outputsToTrack (*buses[i])));

        busItems.push_back (menuSeparator());
        // Master is ticked by exclusion, when none of the listed buses receives the track.
        const auto toBus =
            std::any_of (buses.begin(), buses.end(), [&output] (auto* bus) { return output.outputsToTrack (*bus); });
        busItems.push_back (menuItem (headerMasterOutputId, "Master (default)", true, !toBus));
        menu.push_back (menuSeparator());
        menu.push_back (menuSubmenu ("Audio output (route to a group bus)", std::move (busItems)));
    }

    if (const auto candidates = midiSendCandidates (track); !candidates.isEmpty())
    {
        std::vector<HeaderMenuEntry> sendItems;

        for (int i = 0; i < candidates.size(); ++i)
            sendItems.push_back (menuItem (headerFirstMidiSendId + i, candidates[i]->getName(), true,
                                       output.outputsToTrack (*candidates[i])));

        sendItems.push_back (menuSeparator());
        // Worked out like the master tick above: Off is ticked when none of the candidates
        // receives the track's output.
        const auto sending = std::any_of (candidates.begin(), candidates.end(),
                                          [&output] (auto* other) { return output.outputsToTrack (*other); });
        sendItems.push_back (menuItem (headerMidiSendOffId, "Off (stop sending - back to master)", true, !sending));
        // The playback graph passes no MIDI from track to track yet: the choice is shown, not offered.
        menu.push_back (menuSeparator());
        // The submenu is disabled as a whole, while the items inside keep their own enabled state
        // and ticks and can still be found with findHeaderMenuEntry().
        menu.push_back (menuSubmenu (offeredItemText ("Send MIDI to track (into its instrument)", false),
                                     std::move (sendItems), false));
    }

    // Nor does it play a track's MIDI into a device yet.
    std::vector<HeaderMenuEntry> deviceItems;
    // Devices are matched by name, so a destination that is not among the listed outputs ticks
    // Off.
    const auto device = output.getDestinationDeviceName();

    for (int i = 0; i < context.midiOutputs.size(); ++i)
        deviceItems.push_back (
            menuItem (headerFirstDeviceId + i, context.midiOutputs[i], true, device == context.midiOutputs[i]));

    deviceItems.push_back (menuSeparator());
    deviceItems.push_back (
        menuItem (headerOutputOffId, "Off (normal audio out)", true, !context.midiOutputs.contains (device)));
    menu.push_back (menuSeparator());
    menu.push_back (
        menuSubmenu (offeredItemText ("MIDI output (external synth)", false), std::move (deviceItems), false));
    return menu;
}

// Searches depth first and returns the first match. Only real items are compared, so a submenu or
// separator is never returned for its id. The pointer leads into the given menu and is valid only
// while that menu exists unchanged.
const HeaderMenuEntry* findHeaderMenuEntry (const HeaderMenu& menu, int id)
{
    for (const auto& entry : menu)
    {
        if (entry.kind == HeaderMenuEntry::Kind::item && entry.id == id)
            return &entry;

        if (entry.kind == HeaderMenuEntry::Kind::submenu)
            if (const auto* inside = findHeaderMenuEntry (entry.entries, id))
                return inside;
    }

    return nullptr;
}

juce::PopupMenu toPopupMenu (const HeaderMenu& menu)
{
    juce::PopupMenu popup;

    for (const auto& entry : menu)
        switch (entry.kind)
        {
        case HeaderMenuEntry::Kind::separator:
            popup.addSeparator();
            break;

        case HeaderMenuEntry::Kind::submenu:
            // The nested entries are converted by the same function, so submenus may lie at any
            // depth.
            popup.addSubMenu (entry.text, toPopupMenu (entry.entries), entry.enabled);
            break;

        case HeaderMenuEntry::Kind::header:
            popup.addSectionHeader (entry.text);
            break;

        case HeaderMenuEntry::Kind::item:
            // The colour is optional, and an entry without one uses the look and feel's normal
            // text colour.
            if (entry.colour)
                popup.addColouredItem (entry.id, entry.text, *entry.colour, entry.enabled, entry.ticked);
            else
                popup.addItem (entry.id, entry.text, entry.enabled, entry.ticked);
            break;
        }

    return popup;
}

// True means that the id was recognised, not that anything changed; false means an id for someone
// else or a track that has left the edit. The menu closes long after it was built, so the track's
// state is read afresh here.
bool applyHeaderMenuChoice (engine::AudioTrack& track, int id, const juce::StringArray& midiOutputs)
{
    if (!track.isPartOfEdit())
        return false;

    auto& edit = track.edit;
    auto* volume = volumePluginOf (track);

    if (id == headerMonoId)
    {
        // Switches from the state at this moment, not from the tick shown when the menu was
        // opened.
        setTrackMono (track, !hasMonoPlugin (track));
        return true;
    }

    if (id == headerClearVolumeId || id == headerClearPanId || id == headerClearBothId)
    {
        if (volume == nullptr)
            return true;

        // Starts one new undo step before either curve is touched, so that clearing both does not
        // run into the user's previous action.
        edit.getUndoManager().beginNewTransaction ("Clear automation");

        // The tests exclude the other parameter's id, so the combined id passes both this one and
        // the next.
        if (id != headerClearPanId && volume->volParam != nullptr)
            clearAutomationKeepValue (*volume->volParam, edit);

        if (id != headerClearVolumeId && volume->panParam != nullptr)
            clearAutomationKeepValue (*volume->panParam, edit);

        return true;
    }

    if (id >= headerFirstModeId && id < headerFirstModeId + 4)
    {
        // The range check above keeps the offset between 0 and 3, the valid indices of the modes
        // array.
        track.setAutomationMode (modes[id - headerFirstModeId]);
        return true;
    }

    if (id >= headerFirstDrumKitId && id < headerFirstDrumKitId + 128)
    {
        // The plugin may have been removed while the menu was open. The choice then does nothing
        // but still counts as handled.
        if (auto* font = soundFontOf (track))
            font->setDrumKit (id - headerFirstDrumKitId);

        return true;
    }

    auto& output = track.getOutput();
    bool routed = false;

    // The three ways of switching a route off come to the same thing: the output returns to the
    // default device.
    if (id == headerMasterOutputId || id == headerMidiSendOffId || id == headerOutputOffId)
    {
        output.setOutputToDefaultDevice();
        routed = true;
    }
    else if (const auto buses = groupBusesOf (edit); id >= headerFirstBusId && id < headerFirstBusId + buses.size())
    {
        // The buses were collected again for this check, so the index is valid for the current
        // list. The output may refuse the track, and its answer decides whether playback restarts.
        routed = output.setOutputToTrack (buses[id - headerFirstBusId]);
    }
    else if (const auto candidates = midiSendCandidates (track);
             id >= headerFirstMidiSendId && id < headerFirstMidiSendId + candidates.size())
    {
        // Uses the same filter as the menu, so a track that has come to feed into this one since
        // then is no longer in the list.
        routed = output.setOutputToTrack (candidates[id - headerFirstMidiSendId]);
    }
    else if (id >= headerFirstDeviceId && id < headerFirstDeviceId + midiOutputs.size())
    {
        // The names are those the caller passes in, and they must be listed in the same way as for
        // the menu, because the id carries only a position.
        output.setOutputToDevice (midiOutputs[id - headerFirstDeviceId]);
        routed = true;
    }
    else
    {
        return false;
    }

    // Playback is restarted only after the route was set; a refused one leaves it running
    // undisturbed.
    if (routed)
        edit.restartPlayback();

    return true;
}
} // namespace zell
