#pragma once

#include "engine/plugins/Plugin.h"
#include "engine/plugins/PluginDsp.h"

#include <juce_dsp/juce_dsp.h>

namespace engine
{

/** A feedback delay: prop length (ms, 1..2000), param feedback (dB, -30..0, prop "feedback"), param
    "mix proportion" (0..1, prop "mix"). The output is dry x (1 - mix) + echoes x mix; each echo is feedback dB
    below the one before. A length change glides over 100 ms. Type "delay".
    Message thread only, except initialise on a render thread and reset/applyToBuffer [audio]. */
class DelayPlugin : public Plugin
{
public:
    explicit DelayPlugin (const PluginCreationInfo&);
    ~DelayPlugin() override;

    static const char* getPluginName() { return "Delay"; }
    static constexpr const char* xmlTypeName = "delay";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    void initialise (const PluginInitialisationInfo&) override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;
    double getTailLengthSeconds() override;

    static constexpr int maxLengthMs = 2000;

    /** Milliseconds, 1..2000. */
    int getLengthMs() const;
    void setLengthMs (int);

    AutomatableParameter* feedbackParam = nullptr;
    AutomatableParameter* mixParam = nullptr;

private:
    juce::CachedValue<int> lengthMs;
    std::atomic<int> lengthForAudio{150};
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> line;
    fx::Smoothed delaySamples, feedbackGain, mix;

    float targetDelaySamples() const noexcept;
    juce::CachedValue<float> feedbackValue, mixValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayPlugin)
};

} // namespace engine
