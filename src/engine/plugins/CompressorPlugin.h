#pragma once

#include "engine/plugins/Plugin.h"

namespace engine
{

/** A compressor. threshold is a linear gain; ratio is the reciprocal of the ratio (0.25 is 4:1, 0.02 and below 50:1).
 * Type "compressor". Message thread only. */
class CompressorPlugin : public Plugin
{
public:
    explicit CompressorPlugin (const PluginCreationInfo&);
    ~CompressorPlugin() override;

    static const char* getPluginName() { return "Compressor"; }
    static constexpr const char* xmlTypeName = "compressor";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    AutomatableParameter* thresholdParam = nullptr;  // "threshold"
    AutomatableParameter* ratioParam = nullptr;      // "ratio"
    AutomatableParameter* attackParam = nullptr;     // "attack"
    AutomatableParameter* releaseParam = nullptr;    // "release"
    AutomatableParameter* outputGainParam = nullptr; // "output gain"
    AutomatableParameter* inputGainParam = nullptr;  // "input gain"

private:
    juce::CachedValue<float> thresholdValue, ratioValue, attackValue, releaseValue, outputGainValue, inputGainValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressorPlugin)
};

} // namespace engine
