#include "engine/plugins/CompressorPlugin.h"

#include "engine/Identifiers.h"

namespace engine
{

CompressorPlugin::CompressorPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    bindProperty (thresholdValue, IDs::threshold, 0.5f);
    thresholdParam =
        addParam ("threshold", "threshold", juce::NormalisableRange<float> (0.01f, 1.0f), 0.5f, &thresholdValue);
    bindProperty (ratioValue, IDs::ratio, 0.25f);
    ratioParam = addParam ("ratio", "ratio", juce::NormalisableRange<float> (0.0f, 0.95f), 0.25f, &ratioValue);
    bindProperty (attackValue, IDs::attack, 10.0f);
    attackParam = addParam ("attack", "attack", juce::NormalisableRange<float> (0.3f, 200.0f), 10.0f, &attackValue);
    bindProperty (releaseValue, IDs::release, 120.0f);
    releaseParam =
        addParam ("release", "release", juce::NormalisableRange<float> (10.0f, 2000.0f), 120.0f, &releaseValue);
    bindProperty (outputGainValue, IDs::outputGain, 0.0f);
    outputGainParam =
        addParam ("output gain", "output gain", juce::NormalisableRange<float> (-12.0f, 24.0f), 0.0f, &outputGainValue);
    bindProperty (inputGainValue, IDs::inputGain, 0.0f);
    inputGainParam =
        addParam ("input gain", "input gain", juce::NormalisableRange<float> (-12.0f, 24.0f), 0.0f, &inputGainValue);
}

CompressorPlugin::~CompressorPlugin()
{
    notifyListenersOfDeletion();
}

} // namespace engine
