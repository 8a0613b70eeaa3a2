/*
 * Isolates a treble band, measures its peak and subtracts part of that band from the signal when
 * it is too loud. Per sample, the filter gives each channel's band, the louder one drives a shared
 * detector, and the resulting cut is applied to both channels before the wet and dry levels.
 * readParameters() sets the smoother targets once per block, or jumps to them from reset(), which
 * initialise() calls last.
 */
#include "engine/plugins/DeEssPlugin.h"

#include "engine/Identifiers.h"

namespace engine
{

DeEssPlugin::DeEssPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    bindProperty (intenseValue, IDs::intense, 0.3f);
    intenseParam = addParam ("intense", "intense", juce::NormalisableRange<float> (0.0f, 1.0f), 0.3f, &intenseValue);
    bindProperty (maxdsValue, IDs::maxds, 0.5f);
    maxdsParam = addParam ("maxds", "maxds", juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f, &maxdsValue);
    bindProperty (freqValue, IDs::freq, 0.5f);
    freqParam = addParam ("freq", "freq", juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f, &freqValue);
    bindProperty (dryLevelValue, IDs::dryLevel, 0.0f);
    dryLevelParam =
        addParam ("dry level", "dry level", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f, &dryLevelValue);
    bindProperty (wetLevelValue, IDs::wetLevel, 1.0f);
    wetLevelParam =
        addParam ("wet level", "wet level", juce::NormalisableRange<float> (0.0f, 1.0f), 1.0f, &wetLevelValue);
}

DeEssPlugin::~DeEssPlugin()
{
    notifyListenersOfDeletion();
}

namespace
{
constexpr float bandQ = 1.0f;
constexpr float reductionSlope = 0.75f;
} // namespace

void DeEssPlugin::initialise (const PluginInitialisationInfo& info)
{
    Plugin::initialise (info);
    band.prepare ({getSampleRate(), (juce::uint32)getBlockSize(), 2});
    band.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
    band.setResonance (bandQ);
    detector.prepare ({getSampleRate(), (juce::uint32)getBlockSize(), 1});
    detector.setLevelCalculationType (juce::dsp::BallisticsFilter<float>::LevelCalculationType::peak);
    detector.setAttackTime (1.0f);
    detector.setReleaseTime (80.0f);

    for (auto* s : {&logBandHz, &threshold, &maxReduction, &dryGain, &wetGain})
        s->prepare (getSampleRate(), 0.03, 0.0f);

    reset();
}

// The two arrays are matched by index, so their order must stay the same. The frequency is
// smoothed as a logarithm, which makes a glide even in pitch, and is held to 0.45 of the sample
// rate to stay below Nyquist: at 16 kHz, 9000 Hz becomes 7200 Hz.
void DeEssPlugin::readParameters (bool snap) noexcept
{
    const float targets[] = {
        std::log (std::min (bandHz (freqParam->getCurrentValue()), (float)(getSampleRate() * 0.45))),
        thresholdDb (intenseParam->getCurrentValue()), maxReductionDb (maxdsParam->getCurrentValue()),
        dryLevelParam->getCurrentValue(), wetLevelParam->getCurrentValue()};
    fx::Smoothed* values[] = {&logBandHz, &threshold, &maxReduction, &dryGain, &wetGain};

    for (size_t i = 0; i < std::size (values); ++i)
        snap ? values[i]->snap (targets[i]) : values[i]->setTarget (targets[i]);

    // applyToBuffer() updates the cutoff only while it is gliding, so a jump has to set the filter
    // here.
    if (snap)
        band.setCutoffFrequency (std::exp (logBandHz.current()));
}

void DeEssPlugin::reset()
{
    band.reset();
    detector.reset();
    readParameters (true);
    reductionDb = 0.0f;
}

void DeEssPlugin::applyToBuffer (const PluginRenderContext& context)
{
    if (!fx::hasAudio (context))
        return;

    juce::ScopedNoDenormals noDenormals;
    readParameters (false);

    const auto numChannels = fx::channelsToProcess (context);
    const auto n = context.bufferNumSamples;
    const auto data = fx::stereoPointers (context);
    float mostReduction = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        // The cutoff is recalculated every 16 samples to save work. skip() advances the smoother
        // by the same 16, or by what is left of the block, so the glide keeps time with the audio.
        if (logBandHz.isSmoothing() && i % 16 == 0)
            band.setCutoffFrequency (std::exp (logBandHz.skip (std::min (16, n - i))));

        float bands[2]{};
        float bandPeak = 0.0f;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            bands[ch] = band.processSample (ch, data[(size_t)ch][i]) / bandQ; // unity gain at the centre
            bandPeak = std::max (bandPeak, std::abs (bands[ch]));
        }

        const auto level = juce::Decibels::gainToDecibels (detector.processSample (0, bandPeak), -120.0f);
        const auto thr = threshold.next(), cap = maxReduction.next();
        // With a threshold of -20 dB, a band level of -12 dB is 8 dB over, giving a cut of 6 dB
        // and a keep of about 0.5. Below the threshold the product is negative and the limit makes
        // it 0.
        const auto cut = juce::jlimit (0.0f, cap, (level - thr) * reductionSlope);
        const auto keep = cut > 0.0f ? std::pow (10.0f, -cut * 0.05f) : 1.0f;
        const auto dry = dryGain.next(), wet = wetGain.next();
        mostReduction = std::max (mostReduction, cut);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto x = data[(size_t)ch][i];
            // Only the removed share of the band is subtracted, so with a keep of 1 the wet part
            // is the input itself. The dry part is added on top: with both levels at 1 and no cut,
            // the output is twice the input.
            data[(size_t)ch][i] = (x - bands[ch] * (1.0f - keep)) * wet + x * dry;
        }
    }

    band.snapToZero();
    detector.snapToZero();
    // The meter gets the deepest cut of the block, not the last or the average.
    reductionDb.store (mostReduction, std::memory_order_relaxed);
}

} // namespace engine
