#pragma once

#include "engine/plugins/Plugin.h"

namespace engine
{

/** A 12 dB/octave low- or high-pass filter: param frequency (10..22000 Hz, prop "frequency") and prop mode
    ("lowpass" or "highpass", case ignored). Type "lowpass". Message thread only. */
class LowPassPlugin : public Plugin
{
public:
    explicit LowPassPlugin (const PluginCreationInfo&);
    ~LowPassPlugin() override;

    static const char* getPluginName() { return "Low/High-pass Filter"; }
    static constexpr const char* xmlTypeName = "lowpass";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    bool isLowPass() const;
    void setLowPass (bool);

    AutomatableParameter* frequencyParam = nullptr;

private:
    juce::CachedValue<float> frequency;
    juce::CachedValue<juce::String> mode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LowPassPlugin)
};

} // namespace engine
