#pragma once

#include "engine/plugins/PluginCreationInfo.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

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

/** Where an effect works in a block: the buffer, the channels it processes and the samples from start. */
struct Block
{
    juce::AudioBuffer<float>& buffer;
    int numChannels;
    int start;
    int numSamples;
};

/** The block of a context that has audio (see hasAudio). */
inline Block blockOf (const PluginRenderContext& context) noexcept
{
    return {*context.destBuffer, channelsToProcess (context), context.bufferStartSample, context.bufferNumSamples};
}

/** The samples of the first two channels from start; the right is null when only one channel is processed. */
inline std::array<float*, 2> stereoPointers (const PluginRenderContext& context) noexcept
{
    auto& buffer = *context.destBuffer;
    const auto start = context.bufferStartSample;
    return {buffer.getWritePointer (0, start),
            channelsToProcess (context) > 1 ? buffer.getWritePointer (1, start) : nullptr};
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
