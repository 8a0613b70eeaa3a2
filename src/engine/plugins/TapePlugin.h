#pragma once

#include "engine/plugins/Plugin.h"

namespace engine
{

/** Tape warmth: soft saturation, softened highs, a head bump and flutter. Type "airwindows_totape5". Message thread
 * only. */
class TapePlugin : public Plugin
{
public:
    explicit TapePlugin (const PluginCreationInfo&);
    ~TapePlugin() override;

    static const char* getPluginName() { return "Tape (warmth)"; }
    static constexpr const char* xmlTypeName = "airwindows_totape5";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    AutomatableParameter* louderParam = nullptr;   // "louder"
    AutomatableParameter* softerParam = nullptr;   // "softer"
    AutomatableParameter* fatterParam = nullptr;   // "fatter"
    AutomatableParameter* flutterParam = nullptr;  // "flutter"
    AutomatableParameter* outputParam = nullptr;   // "output"
    AutomatableParameter* dryLevelParam = nullptr; // "dry level"
    AutomatableParameter* wetLevelParam = nullptr; // "wet level"

private:
    juce::CachedValue<float> louderValue, softerValue, fatterValue, flutterValue, outputValue, dryLevelValue,
        wetLevelValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapePlugin)
};

} // namespace engine
