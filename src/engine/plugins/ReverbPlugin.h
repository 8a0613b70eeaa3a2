#pragma once

#include "engine/plugins/Plugin.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace engine
{

/** A reverb (JUCE's Reverb, its parameters passed as they stand); mode 0.5 and above freezes the tail. Type
    "reverb". Message thread only, except initialise on a render thread and reset/applyToBuffer [audio]. */
class ReverbPlugin : public Plugin
{
public:
    explicit ReverbPlugin (const PluginCreationInfo&);
    ~ReverbPlugin() override;

    static const char* getPluginName() { return "Reverb"; }
    static constexpr const char* xmlTypeName = "reverb";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    void initialise (const PluginInitialisationInfo&) override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;
    double getTailLengthSeconds() override { return 8.0; }

    /** [any] The reverb's parameters from the current values. */
    juce::Reverb::Parameters getReverbParameters() const noexcept;

    AutomatableParameter* roomSizeParam = nullptr; // "room size"
    AutomatableParameter* dampingParam = nullptr;  // "damping"
    AutomatableParameter* wetLevelParam = nullptr; // "wet level"
    AutomatableParameter* dryLevelParam = nullptr; // "dry level"
    AutomatableParameter* widthParam = nullptr;    // "width"
    AutomatableParameter* modeParam = nullptr;     // "mode"

private:
    juce::Reverb reverb;
    juce::Reverb::Parameters lastParameters;

    juce::CachedValue<float> roomSizeValue, dampingValue, wetLevelValue, dryLevelValue, widthValue, modeValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbPlugin)
};

} // namespace engine
