#pragma once

#include "engine/plugins/Plugin.h"
#include "engine/plugins/PluginDsp.h"

#include <juce_dsp/juce_dsp.h>

namespace engine
{

/** A 12 dB/octave low- or high-pass filter: param frequency (10..22000 Hz, prop "frequency") and prop mode
    ("lowpass" or "highpass", case ignored). A state-variable filter with Q 0.7071, so the cutoff is the -3 dB
    point; cutoff moves glide on a log scale. Type "lowpass".
    Message thread only, except initialise on a render thread and reset/applyToBuffer [audio]. */
class LowPassPlugin : public Plugin
{
public:
    explicit LowPassPlugin (const PluginCreationInfo&);
    ~LowPassPlugin() override;

    static const char* getPluginName() { return "Low/High-pass Filter"; }
    static constexpr const char* xmlTypeName = "lowpass";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    void initialise (const PluginInitialisationInfo&) override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;

    bool isLowPass() const;
    void setLowPass (bool);

    AutomatableParameter* frequencyParam = nullptr;

private:
    juce::CachedValue<float> frequency;
    juce::CachedValue<juce::String> mode;
    std::atomic<bool> lowPassForAudio{true};
    juce::dsp::StateVariableTPTFilter<float> filter;
    fx::Smoothed logCutoff;
    bool filterIsLowPass = true;

    float targetLogCutoff() const noexcept;
    void applyType (bool lowPass) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LowPassPlugin)
};

} // namespace engine
