/*
 * Turns the signal down where its peak level exceeds a threshold. For each sample the input gain
 * is applied, the louder channel drives one detector, the static gain curve converts that level to
 * a gain, and both channels are scaled by it and the output gain. readParameters() feeds the
 * smoothers from the automatable parameters, jumping on reset() and gliding at the start of each
 * block. initialise() prepares the detector and smoothers before it calls reset().
 */
#include "engine/plugins/CompressorPlugin.h"

#include "engine/Identifiers.h"

namespace engine
{

CompressorPlugin::CompressorPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    bindProperty (thresholdValue, IDs::threshold, 0.5f);
    thresholdParam =
        addParam ("threshold", "threshold", juce::NormalisableRange<float> (0.01f, 1.0f), 0.5f, &thresholdValue);
    bindProperty (ratioValue, IDs::ratio, 0.25f);
    ratioParam = addParam ("ratio", "ratio", juce::NormalisableRange<float> (0.0f, 0.95f), 0.25f, &ratioValue);
    bindProperty (attackValue, IDs::attack, 10.0f);
    attackParam = addParam ("attack", "attack", juce::NormalisableRange<float> (0.3f, 200.0f), 10.0f, &attackValue);
    bindProperty (releaseValue, IDs::release, 120.0f);
    releaseParam =
        addParam ("release", "release", juce::NormalisableRange<float> (10.0f, 2000.0f), 120.0f, &releaseValue);
    bindProperty (outputGainValue, IDs::outputGain, 0.0f);
    outputGainParam =
        addParam ("output gain", "output gain", juce::NormalisableRange<float> (-12.0f, 24.0f), 0.0f, &outputGainValue);
    bindProperty (inputGainValue, IDs::inputGain, 0.0f);
    inputGainParam =
        addParam ("input gain", "input gain", juce::NormalisableRange<float> (-12.0f, 24.0f), 0.0f, &inputGainValue);
}

CompressorPlugin::~CompressorPlugin()
{
    notifyListenersOfDeletion();
}

// The parameter's range starts at 0, which would mean an infinite ratio, so it is raised to 0.02.
// At the upper limit of 1 the slope in getGainDbForLevel() becomes 0 and nothing is compressed.
float CompressorPlugin::effectiveRatio (float ratioParameter) noexcept
{
    return juce::jlimit (0.02f, 1.0f, fx::finiteOr (ratioParameter, 0.25f));
}

// With a threshold of -20 dB and a ratio of 0.25, a level of -12 dB is 8 dB over and the slope is
// 0.75, so the result is -6 dB.
float CompressorPlugin::getGainDbForLevel (float levelDb, float thresholdDb, float ratio) noexcept
{
    const auto over = levelDb - thresholdDb;
    // Limiting an already limited ratio changes nothing, so callers may pass either the raw
    // parameter or the smoothed value.
    const auto slope = 1.0f - effectiveRatio (ratio);
    constexpr auto halfKnee = kneeWidthDb * 0.5f;

    if (over <= -halfKnee)
        return 0.0f;

    if (over < halfKnee)
    {
        // x runs from 0 to 2 across the knee, so the curve meets both straight parts. For a slope
        // of 0.75 it gives 0 dB at 1 dB under the threshold, about -0.19 dB on it and -0.75 dB at
        // 1 dB over, just what the line below gives there.
        const auto x = over + halfKnee;
        return -slope * x * x / (2.0f * kneeWidthDb);
    }

    return -slope * over;
}

void CompressorPlugin::initialise (const PluginInitialisationInfo& info)
{
    Plugin::initialise (info);
    // One channel is enough, because both sides share a single detected level.
    detector.prepare ({getSampleRate(), (juce::uint32)getBlockSize(), 1});
    detector.setLevelCalculationType (juce::dsp::BallisticsFilter<float>::LevelCalculationType::peak);
    inputGain.prepare (getSampleRate(), 0.02, 1.0f);
    outputGain.prepare (getSampleRate(), 0.02, 1.0f);
    thresholdDb.prepare (getSampleRate(), 0.02, -6.0f);
    ratio.prepare (getSampleRate(), 0.02, 0.25f);
    // -1 lies outside both time ranges, so the readParameters() call inside reset() is certain to
    // set both times on the newly prepared detector.
    lastAttack = lastRelease = -1.0f;
    reset();
}

void CompressorPlugin::reset()
{
    detector.reset();
    readParameters (true);
    gainReductionDb = 0.0f;
}

void CompressorPlugin::readParameters (bool snap)
{
    const auto in = juce::Decibels::decibelsToGain (fx::finiteOr (inputGainParam->getCurrentValue(), 0.0f));
    const auto out = juce::Decibels::decibelsToGain (fx::finiteOr (outputGainParam->getCurrentValue(), 0.0f));
    // The floor of 0.0001, or -80 dB, keeps the logarithm away from zero.
    const auto thr = juce::Decibels::gainToDecibels (juce::jmax (1.0e-4f, thresholdParam->getCurrentValue()));
    const auto r = effectiveRatio (ratioParam->getCurrentValue());

    if (snap)
    {
        inputGain.snap (in);
        outputGain.snap (out);
        thresholdDb.snap (thr);
        ratio.snap (r);
    }
    else
    {
        inputGain.setTarget (in);
        outputGain.setTarget (out);
        thresholdDb.setTarget (thr);
        ratio.setTarget (r);
    }

    const auto attack = juce::jlimit (0.3f, 200.0f, fx::finiteOr (attackParam->getCurrentValue(), 10.0f));
    const auto release = juce::jlimit (10.0f, 2000.0f, fx::finiteOr (releaseParam->getCurrentValue(), 120.0f));

    // The times are passed on only when they change, which saves recalculating the filter
    // coefficients on every block.
    if (attack != lastAttack)
        detector.setAttackTime (lastAttack = attack);

    if (release != lastRelease)
        detector.setReleaseTime (lastRelease = release);
}

void CompressorPlugin::applyToBuffer (const PluginRenderContext& context)
{
    if (!fx::hasAudio (context))
        return;

    juce::ScopedNoDenormals noDenormals;
    readParameters (false);

    const auto n = context.bufferNumSamples;
    const auto [left, right] = fx::stereoPointers (context);
    float smallestGain = 1.0f;

    for (int i = 0; i < n; ++i)
    {
        // The input gain comes before detection, so raising it also increases the compression.
        const auto in = inputGain.next();
        const auto l = left[i] * in;
        const auto r = right != nullptr ? right[i] * in : 0.0f;
        // Both channels get the gain worked out from the louder one, so the stereo image does not
        // shift when one side peaks. For mono, r is 0 and the left channel decides.
        const auto level = detector.processSample (0, std::max (std::abs (l), std::abs (r)));
        const auto gainDb =
            getGainDbForLevel (juce::Decibels::gainToDecibels (level, -120.0f), thresholdDb.next(), ratio.next());
        // Below the knee the gain is exactly 1 and the costly power is skipped.
        const auto gain = gainDb < 0.0f ? std::pow (10.0f, gainDb * 0.05f) : 1.0f;
        smallestGain = std::min (smallestGain, gain);
        const auto total = gain * outputGain.next();
        left[i] = l * total;

        if (right != nullptr)
            right[i] = r * total;
    }

    detector.snapToZero();
    // The output gain is left out of the meter value. A smallest gain of 0.5 is stored as about 6
    // dB; the floor of 1.0e-6 keeps the logarithm finite before the limit of 60 applies.
    gainReductionDb.store (juce::jlimit (0.0f, 60.0f, -20.0f * std::log10 (std::max (smallestGain, 1.0e-6f))),
                           std::memory_order_relaxed);
}

} // namespace engine
