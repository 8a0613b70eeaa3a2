/*
 * Plays repeats of the input by feeding a delay line with the input plus its own attenuated
 * output. The length is an edit property copied into an atomic for the audio code, while feedback
 * and mix are read from their parameters. initialise() sizes the line for the longest delay, so
 * later length changes need no allocation, and finishes with reset(), which clears old echoes and
 * jumps the smoothers to the current values.
 */
#include "engine/plugins/DelayPlugin.h"

#include "engine/Identifiers.h"

namespace engine
{

DelayPlugin::DelayPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    bindProperty (lengthMs, IDs::length, 150);
    bindProperty (feedbackValue, IDs::feedback, -6.0f);
    bindProperty (mixValue, IDs::mix, 0.3f);
    feedbackParam = addParam ("feedback", "Feedback", {-30.0f, 0.0f}, -6.0f, &feedbackValue);
    mixParam = addParam ("mix proportion", "Mix proportion", {0.0f, 1.0f}, 0.3f, &mixValue);
    // The limit keeps the audio code within the line's capacity even if the stored property is out
    // of range.
    bindAtomicCopy<int> (lengthMs, [this] (int ms) { lengthForAudio = juce::jlimit (1, maxLengthMs, ms); });
}

DelayPlugin::~DelayPlugin()
{
    notifyListenersOfDeletion();
}

int DelayPlugin::getLengthMs() const
{
    return juce::jlimit (1, 2000, lengthMs.get());
}

void DelayPlugin::setLengthMs (int ms)
{
    if (isPartOfEdit())
        lengthMs = juce::jlimit (1, 2000, ms);
}

// At 44.1 kHz, 150 ms gives 6615 samples. Only the target is whole; during a glide applyToBuffer()
// reads at fractional positions.
float DelayPlugin::targetDelaySamples() const noexcept
{
    // Whole samples: a fractional read inside the feedback loop would dull every repeat a little more.
    return (float)std::round (lengthForAudio.load (std::memory_order_relaxed) * 0.001 * getSampleRate());
}

void DelayPlugin::initialise (const PluginInitialisationInfo& info)
{
    Plugin::initialise (info);
    line.setMaximumDelayInSamples ((int)std::ceil (maxLengthMs * 0.001 * getSampleRate()) + 4);
    line.prepare ({getSampleRate(), (juce::uint32)getBlockSize(), 2});
    delaySamples.prepare (getSampleRate(), 0.1, targetDelaySamples());
    feedbackGain.prepare (getSampleRate(), 0.02, 0.5f);
    mix.prepare (getSampleRate(), 0.02, 0.3f);
    reset();
}

void DelayPlugin::reset()
{
    line.reset();
    delaySamples.snap (targetDelaySamples());
    feedbackGain.snap (juce::Decibels::decibelsToGain (feedbackParam->getCurrentValue()));
    mix.snap (mixParam->getCurrentValue());
}

void DelayPlugin::applyToBuffer (const PluginRenderContext& context)
{
    if (!fx::hasAudio (context))
        return;

    juce::ScopedNoDenormals noDenormals;
    delaySamples.setTarget (targetDelaySamples());
    feedbackGain.setTarget (juce::Decibels::decibelsToGain (feedbackParam->getCurrentValue()));
    mix.setTarget (mixParam->getCurrentValue());

    const auto numChannels = fx::channelsToProcess (context);
    const auto n = context.bufferNumSamples;
    const auto data = fx::stereoPointers (context);

    for (int i = 0; i < n; ++i)
    {
        const auto d = delaySamples.next();
        const auto fb = feedbackGain.next();
        const auto m = mix.next();

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto x = data[(size_t)ch][i];
            // The echo has to be read before the push, because it is part of what goes back into
            // the line. At -6 dB fb is about 0.5, so each pass halves it; at 0 dB fb is 1 and the
            // echoes do not fade.
            const auto echo = line.popSample (ch, d);
            line.pushSample (ch, x + echo * fb);
            data[(size_t)ch][i] = x * (1.0f - m) + echo * m;
        }
    }
}

double DelayPlugin::getTailLengthSeconds()
{
    const auto fbDb = feedbackParam->getCurrentValue();
    // At -6 dB that is 10 repeats, so 150 ms gives a tail of 0.15 x 11 = 1.65 s. From -0.5 dB up
    // the count is fixed at 60, which avoids dividing by zero.
    const auto repeats = fbDb < -0.5f ? 60.0f / -fbDb : 60.0f; // until the echoes are 60 dB down
    return std::min (30.0, getLengthMs() * 0.001 * (repeats + 1.0));
}

} // namespace engine
