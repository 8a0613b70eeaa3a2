#include "engine/plugins/DeEssPlugin.h"

#include "engine/Identifiers.h"

namespace engine
{

DeEssPlugin::DeEssPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    bindProperty (intenseValue, IDs::intense, 0.3f);
    intenseParam = addParam ("intense", "intense", juce::NormalisableRange<float> (0.0f, 1.0f), 0.3f, &intenseValue);
    bindProperty (maxdsValue, IDs::maxds, 0.5f);
    maxdsParam = addParam ("maxds", "maxds", juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f, &maxdsValue);
    bindProperty (freqValue, IDs::freq, 0.5f);
    freqParam = addParam ("freq", "freq", juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f, &freqValue);
    bindProperty (dryLevelValue, IDs::dryLevel, 0.0f);
    dryLevelParam =
        addParam ("dry level", "dry level", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f, &dryLevelValue);
    bindProperty (wetLevelValue, IDs::wetLevel, 1.0f);
    wetLevelParam =
        addParam ("wet level", "wet level", juce::NormalisableRange<float> (0.0f, 1.0f), 1.0f, &wetLevelValue);
}

DeEssPlugin::~DeEssPlugin()
{
    notifyListenersOfDeletion();
}

} // namespace engine
