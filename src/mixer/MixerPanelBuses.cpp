/*
 * Adds FX channels and group buses to an edit. Both take a number above those in use, insert an
 * audio track behind the last one, then name it and mark it in its state. The two menu functions
 * for group buses also report the change and rebuild the strips, so that the new track gets its
 * column.
 */
#include "mixer/MixerPanel.h"

#include "engine/model/Edit.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/PluginCache.h"
#include "mixer/MixerIdentifiers.h"
#include "mixer/StripParts.h"
#include "platform/CallSlot.h"

namespace
{
engine::AudioTrack::Ptr insertBehindLastAudioTrack (engine::Edit& edit)
{
    const auto tracks = edit.getAudioTracks();
    return edit.insertNewAudioTrack ({nullptr, tracks.isEmpty() ? nullptr : tracks.getLast()});
}

// The number after the first "Bus " of a name, read as atoi does.
int busNumberInName (const juce::String& name)
{
    // "Bus 12" gives 12, "Drum Bus 3" gives 3, and "Bus A" gives 0.
    const auto at = name.indexOf ("Bus ");
    return at < 0 ? 0 : std::atoi (name.substring (at + 4).toRawUTF8());
}
} // namespace

void MixerPanel::createFxChannel (engine::Edit& edit)
{
    auto lastBus = -1;

    for (auto* t : edit.getAudioTracks())
        for (auto* p : t->pluginList.getPlugins())
            if (auto* ret = dynamic_cast<engine::AuxReturnPlugin*> (p))
                lastBus = std::max (lastBus, ret->getBusNumber());

    // With no returns lastBus is -1, so the first channel gets bus 0 and the name "FX 1". With
    // buses 0 and 2 in use the next is 3, named "FX 4"; the gap stays.
    const auto bus = lastBus + 1;
    const auto name = "FX " + juce::String (bus + 1);
    auto track = insertBehindLastAudioTrack (edit);

    if (track == nullptr)
        return;

    track->setName (name);
    // No undo manager is passed, so the mark is not an undo step of its own.
    track->state.setProperty (zell::IDs::zellFxChannel, true, nullptr);
    edit.setAuxBusName (bus, name);

    if (auto plugin = edit.getPluginCache().createNewPlugin (engine::AuxReturnPlugin::xmlTypeName, {}))
    {
        track->pluginList.insertPlugin (plugin, 0);

        if (auto* ret = dynamic_cast<engine::AuxReturnPlugin*> (plugin.get()))
            ret->setBusNumber (bus);
    }
}

engine::AudioTrack* MixerPanel::createGroupBus (engine::Edit& edit)
{
    auto highest = 0;

    for (auto* t : edit.getAudioTracks())
        if (zell::isGroupBus (*t))
            highest = std::max (highest, busNumberInName (t->getName()));

    auto track = insertBehindLastAudioTrack (edit);

    if (track == nullptr)
        return nullptr;

    track->setName ("Bus " + juce::String (highest + 1));
    track->state.setProperty (zell::IDs::zellGroupBus, true, nullptr);
    return track.get();
}

void MixerPanel::newGroupBus()
{
    if (edit == nullptr)
        return;

    createGroupBus (*edit);

    zell::callSlot (onTracksReordered);

    rebuildStrips();
}

void MixerPanel::newGroupBusFromSelection()
{
    if (edit == nullptr)
        return;

    // Buses and FX channels are left out of this list, so none of them is routed into the new bus.
    const auto selection = getSelectedTracks();

    if (selection.isEmpty())
        return;

    if (auto* bus = createGroupBus (*edit))
    {
        for (auto* t : selection)
            t->getOutput().setOutputToTrack (bus);

        // One restart follows all the output changes.
        edit->restartPlayback();
    }

    zell::callSlot (onTracksReordered);

    rebuildStrips();
}
