/*
 * Mixes the input with a copy read from a delay line whose length a sine wave sweeps. The settings
 * are edit properties; callbacks copy them, clamped, into atomics, and applyToBuffer() reads those
 * once per block, so the audio code never touches the properties. initialise() has to size the
 * line before audio runs, and it ends in reset(), which empties the line and jumps the smoothers
 * to the current settings.
 */
#include "engine/plugins/ChorusPlugin.h"

#include "engine/Identifiers.h"

namespace engine
{

namespace
{
// A non-finite value gives the fallback, not the nearest limit: a depth of 25 becomes 10, but an
// infinite one becomes 3. The test is needed because NaN fails every comparison and would pass
// through jlimit unchanged.
float clampProp (float value, float low, float high, float fallback)
{
    return std::isfinite (value) ? juce::jlimit (low, high, value) : fallback;
}
} // namespace

ChorusPlugin::ChorusPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    bindProperty (depthMs, IDs::depthMs, 3.0f);
    bindProperty (speedHz, IDs::speedHz, 1.0f);
    bindProperty (width, IDs::width, 0.5f);
    bindProperty (mixProportion, IDs::mixProportion, 0.5f);

    // The callbacks ignore the raw value they are handed and call the getters, so the atomics hold
    // only finite values within range.
    bindAtomicCopy<float> (depthMs, [this] (float) { depthForAudio = getDepthMs(); });
    bindAtomicCopy<float> (speedHz, [this] (float) { speedForAudio = getSpeedHz(); });
    bindAtomicCopy<float> (width, [this] (float) { widthForAudio = getWidth(); });
    bindAtomicCopy<float> (mixProportion, [this] (float) { mixForAudio = getMixProportion(); });
}

ChorusPlugin::~ChorusPlugin()
{
    notifyListenersOfDeletion();
}

float ChorusPlugin::getDepthMs() const
{
    return clampProp (depthMs.get(), 0.1f, 10.0f, 3.0f);
}
float ChorusPlugin::getSpeedHz() const
{
    return clampProp (speedHz.get(), 0.05f, 10.0f, 1.0f);
}
float ChorusPlugin::getWidth() const
{
    return clampProp (width.get(), 0.0f, 1.0f, 0.5f);
}
float ChorusPlugin::getMixProportion() const
{
    return clampProp (mixProportion.get(), 0.0f, 1.0f, 0.5f);
}

// Like the other setters, this does nothing when the plugin is not part of an edit or the value is
// not finite.
void ChorusPlugin::setDepthMs (float v)
{
    if (isPartOfEdit() && std::isfinite (v))
        depthMs = juce::jlimit (0.1f, 10.0f, v);
}

void ChorusPlugin::setSpeedHz (float v)
{
    if (isPartOfEdit() && std::isfinite (v))
        speedHz = juce::jlimit (0.05f, 10.0f, v);
}

void ChorusPlugin::setWidth (float v)
{
    if (isPartOfEdit() && std::isfinite (v))
        width = juce::jlimit (0.0f, 1.0f, v);
}

void ChorusPlugin::setMixProportion (float v)
{
    if (isPartOfEdit() && std::isfinite (v))
        mixProportion = juce::jlimit (0.0f, 1.0f, v);
}

void ChorusPlugin::initialise (const PluginInitialisationInfo& info)
{
    Plugin::initialise (info);
    // Room for the deepest sweep, 5 + 10 ms or 720 samples at 48 kHz, plus a few spare for the
    // neighbouring samples the interpolation reads. The 10 has to match the upper limit of
    // getDepthMs().
    line.setMaximumDelayInSamples ((int)std::ceil ((baseDelayMs + 10.0f) * 0.001 * getSampleRate()) + 8);
    line.prepare ({getSampleRate(), (juce::uint32)getBlockSize(), 2});
    depthSamples.prepare (getSampleRate(), 0.05, 0.0f);
    widthSmoothed.prepare (getSampleRate(), 0.05, 0.0f);
    mixSmoothed.prepare (getSampleRate(), 0.02, 0.0f);
    reset();
}

void ChorusPlugin::reset()
{
    line.reset();
    phase = 0.0;
    depthSamples.snap ((float)(depthForAudio.load() * 0.001 * getSampleRate()));
    widthSmoothed.snap (widthForAudio.load());
    mixSmoothed.snap (mixForAudio.load());
}

void ChorusPlugin::applyToBuffer (const PluginRenderContext& context)
{
    if (!fx::hasAudio (context))
        return;

    juce::ScopedNoDenormals noDenormals;
    depthSamples.setTarget ((float)(depthForAudio.load (std::memory_order_relaxed) * 0.001 * getSampleRate()));
    widthSmoothed.setTarget (widthForAudio.load (std::memory_order_relaxed));
    mixSmoothed.setTarget (mixForAudio.load (std::memory_order_relaxed));

    const auto phaseStep =
        juce::MathConstants<double>::twoPi * speedForAudio.load (std::memory_order_relaxed) / getSampleRate();
    const auto baseSamples = (float)(baseDelayMs * 0.001 * getSampleRate());
    const auto numChannels = fx::channelsToProcess (context);
    const auto n = context.bufferNumSamples;
    const auto data = fx::stereoPointers (context);

    for (int i = 0; i < n; ++i)
    {
        const auto depth = depthSamples.next();
        const auto offset = widthSmoothed.next() * juce::MathConstants<float>::halfPi;
        const auto m = mixSmoothed.next();
        // Mono input uses only the first of these; the offset therefore affects just the right
        // channel.
        const float lfo[2]{(float)std::sin (phase), std::sin ((float)phase + offset)};

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto x = data[(size_t)ch][i];
            line.pushSample (ch, x);
            // The LFO term runs from 0 to 2, so halving it sweeps the full depth: at 3 ms the
            // delay is 5 ms at the bottom, 6.5 ms in the middle and 8 ms at the top.
            const auto wet = line.popSample (ch, baseSamples + depth * 0.5f * (1.0f + lfo[ch]));
            data[(size_t)ch][i] = x * (1.0f - m) + wet * m;
        }

        phase += phaseStep;

        // One subtraction is enough, as a step at 10 Hz or less is far below a full turn. Keeping
        // the phase small also preserves precision in the cast to float above.
        if (phase >= juce::MathConstants<double>::twoPi)
            phase -= juce::MathConstants<double>::twoPi;
    }
}

} // namespace engine
