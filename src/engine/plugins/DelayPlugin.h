#pragma once

#include "engine/plugins/Plugin.h"

namespace engine
{

/** A feedback delay: prop length (ms, 1..2000), param feedback (dB, -30..0, prop "feedback"), param
    "mix proportion" (0..1, prop "mix"). Type "delay". Message thread only. */
class DelayPlugin : public Plugin
{
public:
    explicit DelayPlugin (const PluginCreationInfo&);
    ~DelayPlugin() override;

    static const char* getPluginName() { return "Delay"; }
    static constexpr const char* xmlTypeName = "delay";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    /** Milliseconds, 1..2000. */
    int getLengthMs() const;
    void setLengthMs (int);

    AutomatableParameter* feedbackParam = nullptr;
    AutomatableParameter* mixParam = nullptr;

private:
    juce::CachedValue<int> lengthMs;
    juce::CachedValue<float> feedbackValue, mixValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayPlugin)
};

} // namespace engine
