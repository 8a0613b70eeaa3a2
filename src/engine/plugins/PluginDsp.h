#pragma once

#include "engine/plugins/PluginCreationInfo.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace engine::fx
{

/** The channels a stereo effect processes in a block: the graph is stereo, a master buffer may be wider. */
inline int channelsToProcess (const PluginRenderContext& context) noexcept
{
    return context.destBuffer != nullptr ? std::min (2, context.destBuffer->getNumChannels()) : 0;
}

/** True when the block has audio to work on. */
inline bool hasAudio (const PluginRenderContext& context) noexcept
{
    return context.destBuffer != nullptr && context.bufferNumSamples > 0 && channelsToProcess (context) > 0;
}

/** A value that ramps linearly to its target over a fixed time, so parameter moves do not click. */
class Smoothed
{
public:
    void prepare (double sampleRate, double rampSeconds, float initial) noexcept
    {
        value.reset (sampleRate, rampSeconds);
        value.setCurrentAndTargetValue (initial);
    }

    void setTarget (float target) noexcept { value.setTargetValue (target); }
    void snap (float target) noexcept { value.setCurrentAndTargetValue (target); }
    float next() noexcept { return value.getNextValue(); }
    float skip (int n) noexcept { return value.skip (n); }
    float current() const noexcept { return value.getCurrentValue(); }
    float target() const noexcept { return value.getTargetValue(); }
    bool isSmoothing() const noexcept { return value.isSmoothing(); }

private:
    juce::LinearSmoothedValue<float> value;
};

/** A dB value that is safe to use: not finite reads as the fallback. */
inline float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

} // namespace engine::fx
