#include "engine/plugins/ReverbPlugin.h"

#include "engine/Identifiers.h"

namespace engine
{

ReverbPlugin::ReverbPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    bindProperty (roomSizeValue, IDs::roomSize, 0.5f);
    roomSizeParam =
        addParam ("room size", "room size", juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f, &roomSizeValue);
    bindProperty (dampingValue, IDs::damping, 0.5f);
    dampingParam = addParam ("damping", "damping", juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f, &dampingValue);
    bindProperty (wetLevelValue, IDs::wetLevel, 0.33f);
    wetLevelParam =
        addParam ("wet level", "wet level", juce::NormalisableRange<float> (0.0f, 1.0f), 0.33f, &wetLevelValue);
    bindProperty (dryLevelValue, IDs::dryLevel, 0.4f);
    dryLevelParam =
        addParam ("dry level", "dry level", juce::NormalisableRange<float> (0.0f, 1.0f), 0.4f, &dryLevelValue);
    bindProperty (widthValue, IDs::width, 1.0f);
    widthParam = addParam ("width", "width", juce::NormalisableRange<float> (0.0f, 1.0f), 1.0f, &widthValue);
    bindProperty (modeValue, IDs::mode, 0.0f);
    modeParam = addParam ("mode", "mode", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f, &modeValue);
}

ReverbPlugin::~ReverbPlugin()
{
    notifyListenersOfDeletion();
}

} // namespace engine
