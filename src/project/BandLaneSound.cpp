/*
 * Puts a band lane's instrument and effects on a track, collecting a sentence per failure instead
 * of stopping at the first. A plugin is looked up among the known external ones, and an identifier
 * not found there is tried as a built-in type name. The instrument is built before the track's own
 * synths are deleted, and the effects follow in slot order, whether or not the instrument worked
 * out.
 */
#include "project/BandLaneSound.h"

#include "engine/Engine.h"
#include "engine/Identifiers.h"
#include "engine/PluginManager.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/PluginCache.h"

namespace
{
engine::Plugin::Ptr makeInstrument (engine::Edit& edit, const BandLane& lane)
{
    const auto description = edit.engine.getPluginManager().knownPluginList.getTypeForIdentifierString (lane.pluginId);

    // An identifier outside the known list falls back to a built-in plugin, which gets neither the
    // lane's saved state nor its program here.
    if (description == nullptr)
        return zell::makePluginForId (edit, lane.pluginId);

    auto plugin = edit.getPluginCache().createNewPlugin (engine::ExternalPlugin::xmlTypeName, *description);

    if (plugin == nullptr)
        return nullptr;

    // The instance loads later from the tree, so the lane's sound is put there first.
    juce::ValueTree saved (engine::IDs::PLUGIN);

    if (lane.pluginState.isNotEmpty())
        saved.setProperty (engine::IDs::state, lane.pluginState, nullptr);

    // A negative program is left out of the tree, as an empty state is, so neither is handed to
    // the plugin as a setting.
    if (lane.pluginProgram >= 0)
        saved.setProperty (engine::IDs::programNum, lane.pluginProgram, nullptr);

    plugin->restorePluginStateFromValueTree (saved);
    return plugin;
}

// The outcome ends the sentence after a comma, so callers pass a clause with its own full stop.
juce::String couldNotMake (const juce::String& name, const engine::AudioTrack& track, const juce::String& outcome)
{
    return name + " couldn't be loaded for the track \"" + track.getName() +
           "\" (is it still installed and scanned?), " + outcome;
}
juce::String fullTrackMessage (const engine::AudioTrack& track, const juce::String& name)
{
    return "The track \"" + track.getName() + "\" is full, so it plays without " + name + ".";
}
} // namespace

engine::Plugin::Ptr zell::makePluginForId (engine::Edit& edit, const juce::String& identifier)
{
    if (identifier.isEmpty())
        return nullptr;

    auto& cache = edit.getPluginCache();

    if (const auto description = edit.engine.getPluginManager().knownPluginList.getTypeForIdentifierString (identifier))
        return cache.createNewPlugin (engine::ExternalPlugin::xmlTypeName, *description);

    return cache.createNewPlugin (identifier, {});
}

juce::StringArray zell::applyBandLaneToTrack (engine::Edit& edit, engine::AudioTrack& track, const BandLane& lane)
{
    juce::StringArray problems;
    auto* list = track.getPluginList();

    if (list == nullptr)
        return problems;

    if (lane.kind == BandLane::vstInstrumentKind && lane.pluginId.isNotEmpty())
    {
        const auto name = lane.pluginName.isNotEmpty() ? lane.pluginName : lane.pluginId;

        if (auto instrument = makeInstrument (edit, lane))
        {
            // Every synth in the list goes, not just the first one; the effects stay and end up
            // behind the new instrument at index 0.
            for (auto* plugin : list->getPlugins())
                if (plugin->isSynth())
                    plugin->deleteFromParent();

            // Room was made unless the track had no instrument.
            if (list->insertPlugin (instrument, 0) == nullptr)
                problems.add (fullTrackMessage (track, name));
        }
        else
        {
            problems.add (couldNotMake (name, track, "so it keeps its own sound."));
        }
    }

    for (const auto& slot : lane.fx)
    {
        // An empty slot is passed over without a message.
        if (slot.pluginId.isEmpty())
            continue;

        const auto name = slot.name.isNotEmpty() ? slot.name : slot.pluginId;

        if (auto effect = makePluginForId (edit, slot.pluginId))
        {
            if (list->insertPlugin (effect, -1) == nullptr)
                problems.add (fullTrackMessage (track, name));
        }
        else
        {
            problems.add (couldNotMake (name, track, "so it plays without that effect."));
        }
    }

    return problems;
}
