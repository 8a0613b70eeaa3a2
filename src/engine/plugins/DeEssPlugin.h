#pragma once

#include "engine/plugins/Plugin.h"

namespace engine
{

/** A de-esser: a band detector whose gain reduction is capped by maxds. Type "airwindows_deess". Message thread only.
 */
class DeEssPlugin : public Plugin
{
public:
    explicit DeEssPlugin (const PluginCreationInfo&);
    ~DeEssPlugin() override;

    static const char* getPluginName() { return "De-esser (vocals)"; }
    static constexpr const char* xmlTypeName = "airwindows_deess";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    AutomatableParameter* intenseParam = nullptr;  // "intense"
    AutomatableParameter* maxdsParam = nullptr;    // "maxds"
    AutomatableParameter* freqParam = nullptr;     // "freq"
    AutomatableParameter* dryLevelParam = nullptr; // "dry level"
    AutomatableParameter* wetLevelParam = nullptr; // "wet level"

private:
    juce::CachedValue<float> intenseValue, maxdsValue, freqValue, dryLevelValue, wetLevelValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeEssPlugin)
};

} // namespace engine
