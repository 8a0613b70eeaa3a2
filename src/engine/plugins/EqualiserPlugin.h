#pragma once

#include "engine/plugins/Plugin.h"

namespace engine
{

/** A four-band equaliser: low shelf, two peaks and a high shelf. Type "4bandEq". Message thread only. */
class EqualiserPlugin : public Plugin
{
public:
    explicit EqualiserPlugin (const PluginCreationInfo&);
    ~EqualiserPlugin() override;

    static const char* getPluginName() { return "Equaliser"; }
    static constexpr const char* xmlTypeName = "4bandEq";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    AutomatableParameter* loFreqParam = nullptr;   // "Low-pass freq"
    AutomatableParameter* loGainParam = nullptr;   // "Low-pass gain"
    AutomatableParameter* loQParam = nullptr;      // "Low-pass Q"
    AutomatableParameter* midFreq1Param = nullptr; // "Mid freq 1"
    AutomatableParameter* midGain1Param = nullptr; // "Mid gain 1"
    AutomatableParameter* midQ1Param = nullptr;    // "Mid Q 1"
    AutomatableParameter* midFreq2Param = nullptr; // "Mid freq 2"
    AutomatableParameter* midGain2Param = nullptr; // "Mid gain 2"
    AutomatableParameter* midQ2Param = nullptr;    // "Mid Q 2"
    AutomatableParameter* hiFreqParam = nullptr;   // "High-pass freq"
    AutomatableParameter* hiGainParam = nullptr;   // "High-pass gain"
    AutomatableParameter* hiQParam = nullptr;      // "High-pass Q"

private:
    juce::CachedValue<float> loFreqValue, loGainValue, loQValue, midFreq1Value, midGain1Value, midQ1Value,
        midFreq2Value, midGain2Value, midQ2Value, hiFreqValue, hiGainValue, hiQValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqualiserPlugin)
};

} // namespace engine
