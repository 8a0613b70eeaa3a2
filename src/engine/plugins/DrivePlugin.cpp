#include "engine/plugins/DrivePlugin.h"

#include "engine/Identifiers.h"

namespace engine
{

DrivePlugin::DrivePlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    bindProperty (driveValue, IDs::drive, 0.4f);
    driveParam = addParam ("drive", "drive", juce::NormalisableRange<float> (0.0f, 1.0f), 0.4f, &driveValue);
    bindProperty (highpassValue, IDs::highpass, 0.0f);
    highpassParam =
        addParam ("highpass", "highpass", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f, &highpassValue);
    bindProperty (outlevelValue, IDs::outlevel, 0.7f);
    outlevelParam =
        addParam ("outlevel", "outlevel", juce::NormalisableRange<float> (0.0f, 1.0f), 0.7f, &outlevelValue);
    bindProperty (dryLevelValue, IDs::dryLevel, 0.0f);
    dryLevelParam =
        addParam ("dry level", "dry level", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f, &dryLevelValue);
    bindProperty (wetLevelValue, IDs::wetLevel, 1.0f);
    wetLevelParam =
        addParam ("wet level", "wet level", juce::NormalisableRange<float> (0.0f, 1.0f), 1.0f, &wetLevelValue);
}

DrivePlugin::~DrivePlugin()
{
    notifyListenersOfDeletion();
}

} // namespace engine
