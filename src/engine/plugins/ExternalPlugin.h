#pragma once

#include "engine/plugins/Plugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace engine
{

/** A VST3 plugin (type "vst"): its description and saved state (name, manufacturer, format, fileOrIdentifier, uid,
    isInstrument, "state" as base-64, programNum) kept in the tree, and the running instance.

    The instance is made by a message posted when the plugin is created: EngineBehaviour::shouldLoadPlugin is asked
    then (false leaves the plugin disabled), and an edit for examining loads nothing. It is made at the device's rate
    and block (48000 Hz and 512 with no device), its "state" restored and programNum chosen. While it loads the
    plugin passes audio through; a render first completes every pending load (finishLoadingPlugins), so it never
    starts dry. The state is written only by an instance, so a plugin that is missing keeps its stored state byte
    for byte. Message thread only unless marked. */
class ExternalPlugin : public Plugin
{
public:
    explicit ExternalPlugin (const PluginCreationInfo&);
    ~ExternalPlugin() override;

    static constexpr const char* xmlTypeName = "vst";

    juce::String getName() const override;
    juce::String getPluginType() const override { return xmlTypeName; }

    /** True until the posted load has run. */
    bool isInitialisingAsync() const { return loadPending; }
    bool isFullyInitialised() const { return instance != nullptr; }
    juce::AudioPluginInstance* getAudioPluginInstance() const { return instance.get(); }

    /** Runs a pending load now; nothing when there is none. */
    void finishLoading();

    /** Completes the pending load of every external plugin of the edit (before a render). */
    static void finishLoadingPlugins (Edit&);

    /** Empty, or why the plugin cannot run. */
    juce::String getLoadError() const;

    /** Not in the known-plugin list, or its instance could not be made. */
    bool isMissing() const override;

    /** Refused by EngineBehaviour::shouldLoadPlugin, or turned off since. */
    bool isDisabled() const { return disabled; }

    /** Turns the plugin off (it plays nothing and the audio passes, as while it loads; an instance already made is
        kept, with its settings) or on again: on asks EngineBehaviour::shouldLoadPlugin again and loads the instance
        now when there is none. */
    void setDisabled (bool shouldBeDisabled);

    /** The description stored in the tree. */
    juce::PluginDescription getPluginDescription() const;

    /** The known list's entry for this plugin: matched by identifier string, then by name, format and uid. */
    std::optional<juce::PluginDescription> findKnownDescription() const;

    void initialise (const PluginInitialisationInfo&) override;
    void deinitialise() override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;

    int getNumOutputChannelsGivenInputs (int numInputs) override;
    bool isSynth() override;
    bool isReadByPlaybackGraph (const juce::Identifier&) const override;
    bool takesMidiInput() override;
    double getLatencySeconds() override;
    double getTailLengthSeconds() override;

    void flushPluginStateToValueTree() override;

    /** Takes a saved "state" and "programNum" into the tree and, when the instance runs, into the instance;
        without undo, as the instance cannot follow one. */
    void restorePluginStateFromValueTree (const juce::ValueTree&) override;

private:
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::atomic<juce::AudioPluginInstance*> liveInstance{nullptr}; // what the audio thread plays
    std::shared_ptr<std::atomic<ExternalPlugin*>> loadToken;       // lets the posted load outlive us
    juce::CriticalSection lifecycleLock;                           // initialise against the instance's arrival
    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer midi;
    static constexpr int midiCapacityBytes = 8192;
    juce::String creationError;
    bool loadPending = false, disabled = false, prepared = false;

    void load();
    void prepareInstance();
    int getWidth() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExternalPlugin)
};

} // namespace engine
