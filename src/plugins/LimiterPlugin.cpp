/*
 * Runs the limiter's signal path with parameters read once per block, and reports its delay and
 * gain reduction. inputGain links the blocks: initialise sets it to the current gain, and each
 * applyToBuffer ramps from it to the new target, then stores that target, so a gain change does
 * not click.
 */
#include "plugins/LimiterPlugin.h"

#include "plugins/PluginIdentifiers.h"

namespace zell
{

LimiterPlugin::LimiterPlugin (const engine::PluginCreationInfo& info)
    : OwnPlugin (info)
{
    addBoundParameter (gain, "gain", "Gain", IDs::limGain, 0.0f, 24.0f, 0.0f, ParameterText::decibels);
    addBoundParameter (ceiling, "ceiling", "Ceiling", IDs::limCeiling, -12.0f, 0.0f, -1.0f, ParameterText::decibels);
    addBoundParameter (release, "release", "Release", IDs::limRelease, 10.0f, 1000.0f, 100.0f,
                       ParameterText::milliseconds);
}

LimiterPlugin::~LimiterPlugin()
{
    notifyListenersOfDeletion();
}

float LimiterPlugin::gainFor (float decibels) noexcept
{
    return decibels <= -100.0f ? 0.0f : std::pow (10.0f, decibels / 20.0f);
}

void LimiterPlugin::initialise (const engine::PluginInitialisationInfo& info)
{
    Plugin::initialise (info);
    dsp.prepare (info.sampleRate);
    inputGain = gainFor (gain.current());
    gainReductionDb = 0.0f;
}

void LimiterPlugin::reset()
{
    // inputGain is kept, so the next block still ramps from the gain last used.
    dsp.reset();
    gainReductionDb = 0.0f;
}

double LimiterPlugin::getLatencySeconds()
{
    const auto rate = getSampleRate();
    // Without a known rate the nominal 5 ms is reported.
    return rate > 0.0 ? dsp.getLookAhead() / rate : 0.005;
}

void LimiterPlugin::applyToBuffer (const engine::PluginRenderContext& context)
{
    const auto block = getBlock (context);

    if (block.left == nullptr)
        return;

    dsp.setRelease (release.current());
    const auto target = gainFor (juce::jlimit (0.0f, 24.0f, gain.current()));
    const auto ceilingGain = std::max (gainFor (juce::jlimit (-12.0f, 0.0f, ceiling.current())), 0.0001f);

    const auto smallest = dsp.process (block.left, block.right, block.numSamples, inputGain, target, ceilingGain);
    inputGain = target;
    // A smallest gain of 0.5 reads as about 6 dB; the reading stops at 60.
    gainReductionDb = smallest < 1.0f ? -juce::Decibels::gainToDecibels (smallest, -60.0f) : 0.0f;

    // At most two channels come out.
    auto* buffer = context.destBuffer;

    // Further channels still hold input that was neither delayed nor limited, so this block's part
    // of them is silenced.
    if (!buffer->hasBeenCleared())
        for (int ch = 2; ch < block.numChannels; ++ch)
            buffer->clear (ch, context.bufferStartSample, block.numSamples);
}

} // namespace zell
