/*
 * Decides which plugins of a track count as inserts, which tracks feed or return a bus, and how
 * slots are worded, sized and dropped. Nothing is stored here: questions about a track are
 * answered afresh from the engine's plugin lists, so an answer holds only until those lists
 * change. The kind test in isOutsideTheRack feeds isInsertPlugin, which filters the insert lists,
 * while fxChannelsOf rests on returnBusOf and receivingFromText on sendsToBus. Three functions
 * change the edit: removeChannelStrip, answerSlotMenu and dropPlugin.
 */
#include "mixer/MixerRackRules.h"

#include "engine/EditItemID.h"
#include "engine/model/Edit.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/LevelMeterPlugin.h"
#include "engine/plugins/MidiPatchBayPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "mixer/StripParts.h"
#include "plugins/MonoPlugin.h"

#include <cmath>

namespace zell::mixer
{
juce::String trackFullText()
{
    return "This track is full - remove an effect from it first.";
}

juce::String oneCopyAlreadyHereText (const juce::String& pluginName)
{
    return pluginName + " is already in this project, so here it is. One copy can make all your tracks.";
}

bool isOutsideTheRack (const engine::Plugin& plugin)
{
    return dynamic_cast<const engine::AuxSendPlugin*> (&plugin) != nullptr ||
           dynamic_cast<const engine::VolumeAndPanPlugin*> (&plugin) != nullptr ||
           dynamic_cast<const engine::LevelMeterPlugin*> (&plugin) != nullptr ||
           dynamic_cast<const engine::AuxReturnPlugin*> (&plugin) != nullptr ||
           dynamic_cast<const engine::MidiPatchBayPlugin*> (&plugin) != nullptr ||
           plugin.getPluginType() == zell::MonoPlugin::xmlTypeName;
}

bool isInsertPlugin (const engine::Plugin& plugin)
{
    return !isOutsideTheRack (plugin) && !zell::isChannelStripPlugin (plugin);
}

juce::ReferenceCountedArray<engine::Plugin> insertPluginsOf (const engine::PluginList& list)
{
    juce::ReferenceCountedArray<engine::Plugin> result;

    for (auto* p : list.getPlugins())
        if (isInsertPlugin (*p))
            result.add (p);

    return result;
}

juce::ReferenceCountedArray<engine::Plugin> insertPluginsOf (const engine::AudioTrack& track)
{
    return insertPluginsOf (track.pluginList);
}

bool hasChannelStrip (const engine::PluginList& list)
{
    for (auto* p : list.getPlugins())
        if (zell::isChannelStripPlugin (*p))
            return true;

    return false;
}

void removeChannelStrip (engine::PluginList& list)
{
    // Gathered first and held by reference, so the deletions walk an array that they do not
    // shrink.
    juce::ReferenceCountedArray<engine::Plugin> parts;

    for (auto* p : list.getPlugins())
        if (zell::isChannelStripPlugin (*p))
            parts.add (p);

    for (auto* p : parts)
        p->deleteFromParent();
}

bool answerSlotMenu (engine::Plugin& plugin, int result)
{
    if (result == 1)
    {
        plugin.setEnabled (!plugin.isEnabled());
        return true;
    }

    if (result == 2)
        plugin.deleteFromParent();

    return false;
}

bool hasChannelStrip (const engine::AudioTrack& track)
{
    return hasChannelStrip (track.pluginList);
}

int faderIndex (const engine::AudioTrack& track)
{
    auto* fader = track.getVolumePlugin();
    return fader != nullptr ? track.pluginList.indexOf (fader) : -1;
}

bool hasRoomFor (const engine::PluginList& list, int count)
{
    // Counts the whole list, not just the inserts: with a limit of 16, 12 plugins and a count of 5
    // make 17, which is refused.
    return list.size() + count <= list.getMaximumNumPlugins();
}

int returnBusOf (const engine::AudioTrack& track)
{
    auto* ret = track.pluginList.findFirstPluginOfType<engine::AuxReturnPlugin>();
    return ret != nullptr ? ret->getBusNumber() : -1;
}

juce::ReferenceCountedArray<engine::AudioTrack> fxChannelsOf (const engine::Edit& edit)
{
    juce::ReferenceCountedArray<engine::AudioTrack> result;

    for (auto* t : edit.getAudioTracks())
        if (returnBusOf (*t) >= 0)
            result.add (t);

    return result;
}

juce::ReferenceCountedArray<engine::AudioTrack> groupBusesOf (const engine::Edit& edit)
{
    juce::ReferenceCountedArray<engine::AudioTrack> result;

    for (auto* t : edit.getAudioTracks())
        if (zell::isGroupBus (*t))
            result.add (t);

    return result;
}

juce::Array<engine::AuxSendPlugin*> sendsToBus (const engine::AudioTrack& track, int bus)
{
    // The pointers do not own the sends, so a caller that deletes them must hold references first,
    // as addSend does.
    juce::Array<engine::AuxSendPlugin*> result;

    for (auto* p : track.pluginList.getPlugins())
        if (auto* send = dynamic_cast<engine::AuxSendPlugin*> (p); send != nullptr && send->getBusNumber() == bus)
            result.add (send);

    return result;
}

juce::String receivingFromText (const engine::Edit& edit, int bus)
{
    juce::StringArray names;

    if (bus >= 0)
        for (auto* t : edit.getAudioTracks())
            if (!sendsToBus (*t, bus).isEmpty())
                names.add (t->getName());

    return names.isEmpty() ? juce::String ("No tracks sending here yet")
                           : "Receiving from: " + names.joinIntoString (", ");
}

juce::String sendTargetName (const engine::AuxSendPlugin& send)
{
    for (auto* t : send.edit.getAudioTracks())
        for (auto* p : t->pluginList.getPlugins())
            if (auto* ret = dynamic_cast<engine::AuxReturnPlugin*> (p);
                ret != nullptr && ret->getBusNumber() == send.getBusNumber())
                return t->getName();

    return send.getBusName();
}

juce::String sendLevelText (float db)
{
    if (db <= -90.0f)
        return "off";

    // The plus starts where one decimal no longer rounds to zero: 0.04 gives "0.0", 0.06 gives
    // "+0.1".
    return (db > 0.05f ? "+" : "") + juce::String (db, 1);
}

float sendLevelAfterDrag (float startLevel, int dx, int slotWidth, bool fine)
{
    // A drag across the slot's width covers the whole range, or a quarter of it when fine: 50 px
    // on a 100 px slot adds 0.5, or 0.125. Widths under 40 count as 40, which also keeps the
    // divisor above zero.
    const auto span = (float)std::max (slotWidth, 40) * (fine ? 4.0f : 1.0f);
    return juce::jlimit (0.0f, 1.0f, startLevel + (float)dx / span);
}

int dropRowAt (const std::vector<juce::Rectangle<int>>& slotBounds, int y)
{
    int row = 0;

    // Slots 25 px high at 0 and 25 have centres 12 and 37: y 12 gives row 0, 13 gives 1, and 38
    // gives 2, behind the last slot.
    for (const auto& b : slotBounds)
        if (b.getY() + b.getHeight() / 2 < y)
            ++row;

    return row;
}

int rackOnlyHeight (int numSlots)
{
    // Four slots give 129 + 34 = 163; from 16 slots on the cap holds the height at 454.
    return std::min (25 * numSlots + 29, 420) + 34;
}

DropResult dropPlugin (engine::Plugin& plugin, engine::AudioTrack& target, engine::Plugin* targetPlugin, bool move)
{
    if (targetPlugin == &plugin)
        return DropResult::unchanged;

    if (!plugin.isPartOfEdit() || !target.isPartOfEdit() || &plugin.edit != &target.edit)
        return DropResult::refused;

    auto& list = target.pluginList;
    const auto sameTrack = plugin.getOwnerList() == &list;
    // Called only after a moved plugin has left its list, since leaving shifts the later indices.
    // Moving A before C in A, B, C: C then stands at 1, which gives B, A, C; the earlier index 2
    // would put A behind C.
    const auto insertionIndex = [&] {
        return targetPlugin != nullptr && targetPlugin->isPartOfEdit() ? list.indexOf (targetPlugin)
                                                                       : faderIndex (target);
    };

    if (sameTrack || move)
    {
        // The plugin leaves its list only once the target is known to take it.
        if (!sameTrack && !list.canInsertPlugin())
            return DropResult::noRoom;

        // Keeps the plugin alive once its list lets go, as its state is still read for the
        // insertion.
        const engine::Plugin::Ptr held (&plugin);
        plugin.deleteFromParent();
        list.insertPlugin (held->state, insertionIndex());
        return DropResult::moved;
    }

    if (!list.canInsertPlugin())
        return DropResult::noRoom;

    // Writes the running plugin's settings into its tree first, or the copy could miss recent
    // changes.
    plugin.flushPluginStateToValueTree();
    auto copy = plugin.state.createCopy();
    // The copy would otherwise carry the source's item ids into the same edit.
    engine::EditItemID::remapIDs (copy, target.edit);
    return list.insertPlugin (copy, insertionIndex()) != nullptr ? DropResult::copied : DropResult::noRoom;
}
} // namespace zell::mixer
