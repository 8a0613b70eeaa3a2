#include "engine/plugins/TapePlugin.h"

#include "engine/Identifiers.h"

namespace engine
{

TapePlugin::TapePlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    bindProperty (louderValue, IDs::louder, 0.25f);
    louderParam = addParam ("louder", "louder", juce::NormalisableRange<float> (0.0f, 1.0f), 0.25f, &louderValue);
    bindProperty (softerValue, IDs::softer, 0.2f);
    softerParam = addParam ("softer", "softer", juce::NormalisableRange<float> (0.0f, 1.0f), 0.2f, &softerValue);
    bindProperty (fatterValue, IDs::fatter, 0.1f);
    fatterParam = addParam ("fatter", "fatter", juce::NormalisableRange<float> (0.0f, 1.0f), 0.1f, &fatterValue);
    bindProperty (flutterValue, IDs::flutter, 0.0f);
    flutterParam = addParam ("flutter", "flutter", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f, &flutterValue);
    bindProperty (outputValue, IDs::output, 1.0f);
    outputParam = addParam ("output", "output", juce::NormalisableRange<float> (0.0f, 1.0f), 1.0f, &outputValue);
    bindProperty (dryLevelValue, IDs::dryLevel, 0.0f);
    dryLevelParam =
        addParam ("dry level", "dry level", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f, &dryLevelValue);
    bindProperty (wetLevelValue, IDs::wetLevel, 1.0f);
    wetLevelParam =
        addParam ("wet level", "wet level", juce::NormalisableRange<float> (0.0f, 1.0f), 1.0f, &wetLevelValue);
}

TapePlugin::~TapePlugin()
{
    notifyListenersOfDeletion();
}

} // namespace engine
