#pragma once

#include "engine/plugins/Plugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace engine
{
class Engine;

/** The plugin-type registry, the VST3 format manager and the known-plugin list.

    Types are kept in registration order; a second type of an existing name is refused. createPlugin() dispatches
    on the PLUGIN tree's "type"; an unknown type gives a PlaceholderPlugin that keeps its tree as it is. The
    program loads and saves the known list itself. Message thread only.
*/
class PluginManager
{
public:
    explicit PluginManager (Engine&);
    ~PluginManager();

    juce::AudioPluginFormatManager pluginFormatManager;
    juce::KnownPluginList knownPluginList;

    struct BuiltInType
    {
        juce::String type;
        std::function<Plugin::Ptr (const PluginCreationInfo&)> create;
    };

    /** Registers a type; false (with a log line) for an empty name, a missing factory or a duplicate name. */
    bool createBuiltInType (BuiltInType);

    /** Registers the engine's own types once; later calls do nothing. */
    void registerEngineBuiltInTypes();
    bool haveEngineTypesBeenRegistered() const noexcept { return engineTypesRegistered; }

    /** The registered type names, in registration order. */
    juce::StringArray getBuiltInTypeNames() const;
    bool isRegisteredType (const juce::String& type) const;

    Engine& getEngine() const noexcept { return engine; }

    /** ARA hosting is not built on this platform, so no scanned plugin counts as ARA-capable: always 0. */
    int getNumARACompatiblePlugins() const noexcept { return 0; }

    /** Makes the plugin object for a PLUGIN tree. Never null for a PLUGIN tree; null for any other tree. */
    Plugin::Ptr createPlugin (const PluginCreationInfo&);

private:
    Engine& engine;
    std::vector<BuiltInType> types;
    bool engineTypesRegistered = false;
    bool formatsAdded = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginManager)
};

} // namespace engine
