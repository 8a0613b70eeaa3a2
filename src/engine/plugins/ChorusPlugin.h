#pragma once

#include "engine/plugins/Plugin.h"
#include "engine/plugins/PluginDsp.h"

#include <juce_dsp/juce_dsp.h>

namespace engine
{

/** A stereo chorus: props depthMs (0.1..10), speedHz (0.05..10), width (0..1), mixProportion (0..1).
    Each side reads a delay line swept by a sine LFO between baseDelayMs and baseDelayMs + depthMs; the right
    LFO runs width x 90 degrees ahead. The output is dry x (1 - mix) + swept x mix. Type "chorus".
    Message thread only, except initialise on a render thread and reset/applyToBuffer [audio]. */
class ChorusPlugin : public Plugin
{
public:
    explicit ChorusPlugin (const PluginCreationInfo&);
    ~ChorusPlugin() override;

    static const char* getPluginName() { return "Chorus"; }
    static constexpr const char* xmlTypeName = "chorus";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    void initialise (const PluginInitialisationInfo&) override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;

    static constexpr float baseDelayMs = 5.0f;

    float getDepthMs() const;
    float getSpeedHz() const;
    float getWidth() const;
    float getMixProportion() const;
    void setDepthMs (float);
    void setSpeedHz (float);
    void setWidth (float);
    void setMixProportion (float);

private:
    juce::CachedValue<float> depthMs, speedHz, width, mixProportion;
    std::atomic<float> depthForAudio{3.0f}, speedForAudio{1.0f}, widthForAudio{0.5f}, mixForAudio{0.5f};
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd> line;
    fx::Smoothed depthSamples, widthSmoothed, mixSmoothed;
    double phase = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChorusPlugin)
};

} // namespace engine
