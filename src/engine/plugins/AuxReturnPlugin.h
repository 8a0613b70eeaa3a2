#pragma once

#include "engine/plugins/Plugin.h"

namespace engine
{

/** Adds the sum of one aux bus to its input: prop busNumber (0..31). Type "auxreturn". Message thread only. */
class AuxReturnPlugin : public Plugin
{
public:
    explicit AuxReturnPlugin (const PluginCreationInfo&);
    ~AuxReturnPlugin() override;

    static const char* getPluginName() { return "Aux Return"; }
    static constexpr const char* xmlTypeName = "auxreturn";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    int getBusNumber() const;
    void setBusNumber (int);

    bool isReadByPlaybackGraph (const juce::Identifier&) const override;

private:
    juce::CachedValue<int> busNumber;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AuxReturnPlugin)
};

} // namespace engine
