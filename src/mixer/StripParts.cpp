/*
 * Finds, builds and switches the group of plugins that forms a channel strip inside an ordinary
 * plugin list. Membership is a property on the plugin's state: insertStripPlugin writes it, and
 * findStripParts collects only plugins that carry it. The bypass and section switches are further
 * properties on those states, and applyBypassState turns them into the plugins' real enabled or
 * bypass state, so it has to run after a mark changes.
 */
#include "mixer/StripParts.h"

#include "engine/Identifiers.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"
#include "engine/model/Track.h"
#include "engine/plugins/CompressorPlugin.h"
#include "engine/plugins/EqualiserPlugin.h"
#include "engine/plugins/PluginCache.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "mixer/MixerIdentifiers.h"
#include "plugins/GatePlugin.h"
#include "plugins/StripMeterPlugin.h"

namespace
{
// The switches follow marks that are not undo steps, so the enabled flags they set are written past the undo
// manager too; otherwise one undo would re-enable a plugin whose mark still says bypassed.
void setEnabledWithoutUndo (engine::Plugin& plugin, bool shouldBeEnabled)
{
    // A plugin outside an edit is left alone, and the property is written only when the state
    // really differs.
    if (plugin.isPartOfEdit() && plugin.isEnabled() != shouldBeEnabled)
        plugin.state.setProperty (engine::IDs::enabled, shouldBeEnabled, nullptr);
}

int indexInList (const engine::PluginList& list, const engine::Plugin* plugin)
{
    // The -1 for a missing plugin is also what insertStripPlugin takes as "append".
    return plugin != nullptr ? list.indexOf (plugin) : -1;
}
} // namespace

bool zell::StripParts::isBypassed() const
{
    return eq != nullptr && (bool)eq->state.getProperty (IDs::zellStripBypassed, false);
}

void zell::StripParts::applyBypassState() const
{
    const auto bypassed = isBypassed();

    // The input has no section switch here and follows the bypass alone. The equaliser and
    // compressor also need their section on, and since the section marks are not touched, a
    // section that was off before a bypass is still off after it.
    if (volume != nullptr)
        setEnabledWithoutUndo (*volume, !bypassed);

    if (eq != nullptr)
        setEnabledWithoutUndo (*eq, !bypassed && isStripSectionOn (eq));

    if (comp != nullptr)
        setEnabledWithoutUndo (*comp, !bypassed && isStripSectionOn (comp));

    // The gate stays enabled and bypasses itself, so its input meter keeps reading.
    if (gate != nullptr)
        gate->setGateBypass (bypassed || !isStripSectionOn (gate));
}

bool zell::isFxChannelOrGroupBus (const engine::Track& track)
{
    // Only the presence of the property counts, not its value: one set to false still makes the
    // track a mixer-only one.
    return track.state.hasProperty (IDs::zellFxChannel) || track.state.hasProperty (IDs::zellGroupBus);
}

bool zell::isGroupBus (const engine::Track& track)
{
    return track.state.hasProperty (IDs::zellGroupBus);
}

bool zell::isChannelStripPlugin (const engine::Plugin& plugin)
{
    return plugin.state.hasProperty (IDs::zellChannelStrip);
}

zell::StripParts zell::findStripParts (const engine::PluginList& list)
{
    StripParts parts;
    juce::ReferenceCountedArray<engine::Plugin> plugins;

    // The copy holds a reference to each plugin while the loop runs; the plain pointers in the
    // result hold none.
    for (auto* p : list.getPlugins())
        plugins.add (p);

    for (auto* p : plugins)
    {
        // A compressor or equaliser without the mark is an ordinary insert and must not be taken
        // for a strip part.
        if (!isChannelStripPlugin (*p))
            continue;

        if (auto* volume = dynamic_cast<engine::VolumeAndPanPlugin*> (p))
            parts.volume = volume;
        else if (auto* gate = dynamic_cast<GatePlugin*> (p))
            parts.gate = gate;
        else if (auto* eq = dynamic_cast<engine::EqualiserPlugin*> (p))
            parts.eq = eq;
        else if (auto* comp = dynamic_cast<engine::CompressorPlugin*> (p))
            parts.comp = comp;
        else if (auto* meter = dynamic_cast<StripMeterPlugin*> (p))
            parts.meter = meter;
    }

    return parts;
}

engine::Plugin::Ptr zell::insertStripPlugin (engine::PluginList& list, const juce::String& type, int index)
{
    auto plugin = list.getEdit().getPluginCache().createNewPlugin (type, {});

    if (plugin == nullptr)
        return {};

    list.insertPlugin (plugin, index);
    // The mark is set after the insertion and without an undo manager, so it adds no undo step of
    // its own.
    plugin->state.setProperty (IDs::zellChannelStrip, true, nullptr);
    return plugin;
}

void zell::addChannelStrip (engine::PluginList& list, int startIndex)
{
    // The index moves on only after a plugin was made, so a type that fails leaves no gap. From 2
    // the five land at 2 to 6; a negative index stays as it is, and appending one by one gives the
    // same order.
    auto index = startIndex;

    for (auto* type :
         {engine::VolumeAndPanPlugin::xmlTypeName, GatePlugin::xmlTypeName, engine::EqualiserPlugin::xmlTypeName,
          engine::CompressorPlugin::xmlTypeName, StripMeterPlugin::xmlTypeName})
        if (insertStripPlugin (list, type, index) != nullptr && index >= 0)
            ++index;
}

bool zell::completeChannelStrip (engine::PluginList& list)
{
    const auto parts = findStripParts (list);

    if (parts.eq == nullptr || parts.comp == nullptr)
        return false;

    // These references keep the two anchor plugins alive while the list is changed below.
    engine::Plugin::Ptr keepEq (parts.eq), keepComp (parts.comp);
    auto inserted = false;

    // The gate goes directly before the equaliser.
    if (parts.gate == nullptr)
        inserted = insertStripPlugin (list, GatePlugin::xmlTypeName, indexInList (list, parts.eq)) != nullptr;

    if (parts.meter != nullptr)
        return inserted;

    // Looked up only now because a new gate shifts the compressor. With the equaliser at 1 and the
    // compressor at 2, the gate takes 1, the compressor moves to 3 and the meter goes in at 4.
    const auto compIndex = indexInList (list, parts.comp);
    const auto meterAdded =
        insertStripPlugin (list, StripMeterPlugin::xmlTypeName, compIndex >= 0 ? compIndex + 1 : -1) != nullptr;
    return inserted || meterAdded;
}

bool zell::isStripSectionOn (const engine::Plugin* plugin)
{
    return plugin != nullptr && !(bool)plugin->state.getProperty (IDs::zellStripSectionOff, false);
}
