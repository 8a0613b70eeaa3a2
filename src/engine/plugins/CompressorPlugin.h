#pragma once

#include "engine/plugins/Plugin.h"
#include "engine/plugins/PluginDsp.h"

#include <juce_dsp/juce_dsp.h>

namespace engine
{

/** A compressor. threshold is a linear gain; ratio is the reciprocal of the ratio (0.25 is 4:1, 0.02 and below 50:1).
    A stereo-linked peak detector with attack and release feeds a gain computer with a 2 dB soft knee; the gain
    reduction of each block is published for the meter. Type "compressor".
    Message thread only, except initialise on a render thread and reset/applyToBuffer [audio]. */
class CompressorPlugin : public Plugin
{
public:
    explicit CompressorPlugin (const PluginCreationInfo&);
    ~CompressorPlugin() override;

    static const char* getPluginName() { return "Compressor"; }
    static constexpr const char* xmlTypeName = "compressor";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    void initialise (const PluginInitialisationInfo&) override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;

    /** The compressor's gain in dB (0 or less) for a detected level: below the knee nothing, above it the level
        over the threshold scaled by ratio, and a quadratic blend across the 2 dB knee. */
    static float getGainDbForLevel (float levelDb, float thresholdDb, float ratio) noexcept;

    /** The ratio parameter as the compressor uses it: 0.02 (50:1) or more. */
    static float effectiveRatio (float ratioParameter) noexcept;

    static constexpr float kneeWidthDb = 2.0f;

    /** [any] -20 log10 of the smallest gain in the last block, 0..60. */
    std::atomic<float> gainReductionDb{0.0f};

    AutomatableParameter* thresholdParam = nullptr;  // "threshold"
    AutomatableParameter* ratioParam = nullptr;      // "ratio"
    AutomatableParameter* attackParam = nullptr;     // "attack"
    AutomatableParameter* releaseParam = nullptr;    // "release"
    AutomatableParameter* outputGainParam = nullptr; // "output gain"
    AutomatableParameter* inputGainParam = nullptr;  // "input gain"

private:
    juce::dsp::BallisticsFilter<float> detector;
    fx::Smoothed inputGain, outputGain, thresholdDb, ratio;
    float lastAttack = -1.0f, lastRelease = -1.0f;

    void readParameters (bool snap);

    juce::CachedValue<float> thresholdValue, ratioValue, attackValue, releaseValue, outputGainValue, inputGainValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressorPlugin)
};

} // namespace engine
