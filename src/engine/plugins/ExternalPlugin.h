#pragma once

#include "engine/plugins/Plugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace engine
{

/** A VST3 plugin (type "vst"): its description and saved state (name, manufacturer, format, fileOrIdentifier, uid,
    isInstrument, "state" as base-64, programNum) kept in the tree. The state is written only by an instance, so a
    plugin that is missing keeps its stored state byte for byte. This object keeps the plugin's place and
    description; it makes no processor instance of its own. Message thread only. */
class ExternalPlugin : public Plugin
{
public:
    explicit ExternalPlugin (const PluginCreationInfo&);
    ~ExternalPlugin() override;

    static constexpr const char* xmlTypeName = "vst";

    juce::String getName() const override;
    juce::String getPluginType() const override { return xmlTypeName; }

    bool isInitialisingAsync() const { return false; }
    bool isFullyInitialised() const { return getAudioPluginInstance() != nullptr; }
    juce::AudioPluginInstance* getAudioPluginInstance() const { return nullptr; }

    /** Empty, or why the plugin cannot run. */
    juce::String getLoadError() const;

    /** Not in the known-plugin list. */
    bool isMissing() const override;

    /** Refused by EngineBehaviour::shouldLoadPlugin. */
    bool isDisabled() const { return false; }

    /** The description stored in the tree. */
    juce::PluginDescription getPluginDescription() const;

    /** The known list's entry for this plugin: matched by identifier string, then by name, format and uid. */
    std::optional<juce::PluginDescription> findKnownDescription() const;

    bool isSynth() override;
    bool isReadByPlaybackGraph (const juce::Identifier&) const override;
    bool takesMidiInput() override { return isSynth(); }

    void flushPluginStateToValueTree() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExternalPlugin)
};

} // namespace engine
