#pragma once

#include "engine/plugins/Plugin.h"

namespace engine
{

/** A saturating drive with a high-pass pre-filter and an output trim. Type "airwindows_drive". Message thread only. */
class DrivePlugin : public Plugin
{
public:
    explicit DrivePlugin (const PluginCreationInfo&);
    ~DrivePlugin() override;

    static const char* getPluginName() { return "Distortion (drive)"; }
    static constexpr const char* xmlTypeName = "airwindows_drive";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    AutomatableParameter* driveParam = nullptr;    // "drive"
    AutomatableParameter* highpassParam = nullptr; // "highpass"
    AutomatableParameter* outlevelParam = nullptr; // "outlevel"
    AutomatableParameter* dryLevelParam = nullptr; // "dry level"
    AutomatableParameter* wetLevelParam = nullptr; // "wet level"

private:
    juce::CachedValue<float> driveValue, highpassValue, outlevelValue, dryLevelValue, wetLevelValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrivePlugin)
};

} // namespace engine
