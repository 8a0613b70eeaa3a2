/*
 * Keeps a counted reference to each plugin in one array and finds them through a multimap of raw
 * pointers keyed by id. The two must change together under the lock, since the map does not keep
 * its plugins alive. Creation ends in add, and release takes plugins out of both under the lock,
 * then hands them to the engine's deleter after letting go of it.
 */
#include "engine/plugins/PluginCache.h"

#include "engine/Engine.h"
#include "engine/Identifiers.h"
#include "engine/model/Edit.h"

namespace engine
{

PluginCache::PluginCache (Edit& e)
    : edit (e)
{
    startTimer (1000);
}

PluginCache::~PluginCache()
{
    // The timer stops first so that no callback runs on a cache being taken apart.
    stopTimer();
    releaseAll();
}

Plugin::Ptr PluginCache::add (Plugin::Ptr plugin)
{
    // A null from the factory is passed on to the caller without being stored.
    if (plugin != nullptr)
    {
        const juce::ScopedLock sl (lock);
        plugins.add (plugin);
        byID.emplace (plugin->itemID.getRawID(), plugin.get());
    }

    return plugin;
}

Plugin::Ptr PluginCache::createNewPlugin (const juce::String& type, const juce::PluginDescription& description)
{
    auto& manager = edit.engine.getPluginManager();

    if (!manager.isRegisteredType (type))
        return {};

    juce::ValueTree state (IDs::PLUGIN);
    state.setProperty (IDs::type, type, nullptr);
    edit.createNewItemID().writeID (state, nullptr);

    if (type == "vst")
    {
        if (description.name.isEmpty() && description.fileOrIdentifier.isEmpty())
            return {}; // an external plugin needs its description

        // The tree is not in the edit yet, so these writes bypass undo. They come before
        // createPlugin because the plugin is built from this tree.
        state.setProperty (IDs::name, description.name, nullptr);
        state.setProperty (IDs::manufacturer, description.manufacturerName, nullptr);
        state.setProperty (IDs::format, description.pluginFormatName, nullptr);
        state.setProperty (IDs::fileOrIdentifier, description.fileOrIdentifier, nullptr);
        state.setProperty (IDs::uid, juce::String::toHexString (description.uniqueId), nullptr);
        state.setProperty (IDs::isInstrument, description.isInstrument, nullptr);
    }

    return add (manager.createPlugin ({edit, state, true}));
}

Plugin::Ptr PluginCache::createNewPlugin (juce::ValueTree state)
{
    if (!state.hasType (IDs::PLUGIN))
        return {};

    const auto id = EditItemID::fromID (state);

    // A detached plugin's id counts as used too, as undo may bring it back. The id is written
    // before the plugin is made, since its constructor copies it into a const member; the caller's
    // tree changes as well, because ValueTree copies share their data.
    if (!id.isValid() || getPluginFor (id) != nullptr || edit.findTrackForID (id) != nullptr ||
        edit.findClipForID (id) != nullptr)
        edit.createNewItemID().writeID (state, nullptr);

    return add (edit.engine.getPluginManager().createPlugin ({edit, state, true}));
}

Plugin::Ptr PluginCache::getPluginFor (const juce::ValueTree& v) const
{
    const juce::ScopedLock sl (lock);
    auto range = byID.equal_range (EditItemID::fromID (v).getRawID());

    // Several plugins can share an id, so the tree's identity decides; an equal copy of the tree
    // does not match.
    for (auto i = range.first; i != range.second; ++i)
        if (i->second->state == v)
            return i->second;

    return {};
}

Plugin::Ptr PluginCache::getPluginFor (EditItemID id) const
{
    const juce::ScopedLock sl (lock);
    Plugin* detached = nullptr;
    auto range = byID.equal_range (id.getRawID());

    for (auto i = range.first; i != range.second; ++i)
    {
        if (i->second->isPartOfEdit())
            return i->second;

        // Remembered only as a fallback, in case no plugin with this id is in the edit.
        detached = i->second;
    }

    return detached;
}

Plugin::Ptr PluginCache::getOrCreatePluginFor (const juce::ValueTree& v)
{
    if (auto existing = getPluginFor (v))
        return existing;

    return add (edit.engine.getPluginManager().createPlugin ({edit, v, false}));
}

juce::ReferenceCountedArray<Plugin> PluginCache::getPlugins() const
{
    const juce::ScopedLock sl (lock);
    return plugins;
}

void PluginCache::releaseUnusedPlugins()
{
    juce::ReferenceCountedArray<Plugin> unused;

    {
        const juce::ScopedLock sl (lock);

        // Going backwards keeps the indexes still to be visited valid after a removal.
        for (int i = plugins.size(); --i >= 0;)
        {
            auto* p = plugins.getObjectPointerUnchecked (i);

            // A count of 1 is the cache's own reference. The lock stops getPlugins from handing
            // out another between this test and the removal.
            if (p->getReferenceCount() == 1 && !p->isPartOfEdit())
            {
                // This second reference must be taken before the removal below, which would
                // otherwise delete the plugin on the spot, under the lock.
                unused.add (p);

                auto range = byID.equal_range (p->itemID.getRawID());

                for (auto it = range.first; it != range.second; ++it)
                    if (it->second == p)
                    {
                        byID.erase (it);
                        break;
                    }

                plugins.remove (i);
            }
        }
    }

    for (auto* p : unused)
        edit.engine.getPluginDeleter().deletePlugin (p);
}

void PluginCache::releaseAll()
{
    juce::ReferenceCountedArray<Plugin> all;

    {
        const juce::ScopedLock sl (lock);
        // The swap empties the cache in one step while the local array keeps the plugins alive for
        // the deleter.
        all.swapWith (plugins);
        byID.clear();
    }

    for (auto* p : all)
        edit.engine.getPluginDeleter().deletePlugin (p);
}

void PluginCache::timerCallback()
{
    releaseUnusedPlugins();
}

} // namespace engine
