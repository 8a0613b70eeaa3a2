#pragma once

#include "engine/plugins/Plugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <unordered_map>

namespace engine
{

/** Every plugin object of an edit, attached or detached. The lists get their objects here, so undo, paste and
    moves re-use a live plugin whose tree comes back. Plugins no one else holds and that are out of the edit are
    handed to the engine's deleter once a second. Message thread only, except getPlugins(). */
class PluginCache : private juce::Timer
{
public:
    explicit PluginCache (Edit&);
    ~PluginCache() override;

    /** A new plugin of a type, not yet in any list; "vst" needs a description, built-in types take an empty one.
        Null for an unknown type. */
    Plugin::Ptr createNewPlugin (const juce::String& type, const juce::PluginDescription&);

    /** A new plugin from a PLUGIN tree, not yet in any list; it gets a fresh id when it has none or its id is in
        use. Null for a tree that is not a PLUGIN. */
    Plugin::Ptr createNewPlugin (juce::ValueTree state);

    Plugin::Ptr getPluginFor (const juce::ValueTree&) const;

    /** The plugin with this id, preferring one that is part of the edit. */
    Plugin::Ptr getPluginFor (EditItemID) const;

    /** The plugin for a tree, made when there is none (used by the plugin lists). */
    Plugin::Ptr getOrCreatePluginFor (const juce::ValueTree&);

    /** A snapshot of every plugin. [any thread] */
    juce::ReferenceCountedArray<Plugin> getPlugins() const;

    /** Hands plugins that are out of the edit and held by nothing else to the deleter now. */
    void releaseUnusedPlugins();

    /** Hands every plugin to the deleter (the edit is closing). */
    void releaseAll();

private:
    Edit& edit;
    juce::CriticalSection lock;
    juce::ReferenceCountedArray<Plugin> plugins;
    std::unordered_multimap<juce::uint64, Plugin*> byID;

    Plugin::Ptr add (Plugin::Ptr);
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginCache)
};

} // namespace engine
