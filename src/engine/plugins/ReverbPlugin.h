#pragma once

#include "engine/plugins/Plugin.h"

namespace engine
{

/** A reverb; mode 0.5 and above freezes the tail. Type "reverb". Message thread only. */
class ReverbPlugin : public Plugin
{
public:
    explicit ReverbPlugin (const PluginCreationInfo&);
    ~ReverbPlugin() override;

    static const char* getPluginName() { return "Reverb"; }
    static constexpr const char* xmlTypeName = "reverb";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    AutomatableParameter* roomSizeParam = nullptr; // "room size"
    AutomatableParameter* dampingParam = nullptr;  // "damping"
    AutomatableParameter* wetLevelParam = nullptr; // "wet level"
    AutomatableParameter* dryLevelParam = nullptr; // "dry level"
    AutomatableParameter* widthParam = nullptr;    // "width"
    AutomatableParameter* modeParam = nullptr;     // "mode"

private:
    juce::CachedValue<float> roomSizeValue, dampingValue, wetLevelValue, dryLevelValue, widthValue, modeValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbPlugin)
};

} // namespace engine
