/*
 * Runs audio sample by sample through two filters, a biased tanh, a DC blocker and a swept delay
 * line, then mixes in the input. readParameters turns the seven parameters into smoother targets:
 * reset snaps to them, while applyToBuffer sets them once a block and lets them glide.
 * updateFilters designs both filters from the smoothers' present values, so it has to follow a
 * snap or skip. Filter, blocker and delay state is kept per channel; the sine phases are shared.
 */
#include "engine/plugins/TapePlugin.h"

#include "engine/Identifiers.h"

namespace engine
{

TapePlugin::TapePlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    bindProperty (louderValue, IDs::louder, 0.25f);
    louderParam = addParam ("louder", "louder", juce::NormalisableRange<float> (0.0f, 1.0f), 0.25f, &louderValue);
    bindProperty (softerValue, IDs::softer, 0.2f);
    softerParam = addParam ("softer", "softer", juce::NormalisableRange<float> (0.0f, 1.0f), 0.2f, &softerValue);
    bindProperty (fatterValue, IDs::fatter, 0.1f);
    fatterParam = addParam ("fatter", "fatter", juce::NormalisableRange<float> (0.0f, 1.0f), 0.1f, &fatterValue);
    bindProperty (flutterValue, IDs::flutter, 0.0f);
    flutterParam = addParam ("flutter", "flutter", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f, &flutterValue);
    bindProperty (outputValue, IDs::output, 1.0f);
    outputParam = addParam ("output", "output", juce::NormalisableRange<float> (0.0f, 1.0f), 1.0f, &outputValue);
    bindProperty (dryLevelValue, IDs::dryLevel, 0.0f);
    dryLevelParam =
        addParam ("dry level", "dry level", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f, &dryLevelValue);
    bindProperty (wetLevelValue, IDs::wetLevel, 1.0f);
    wetLevelParam =
        addParam ("wet level", "wet level", juce::NormalisableRange<float> (0.0f, 1.0f), 1.0f, &wetLevelValue);

    bumpCoefficients =
        new Coefficients (juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (44100.0, 100.0f, 0.7f, 1.0f));
    softCoefficients =
        new Coefficients (juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (44100.0, 18000.0f, 0.6f));

    // Both channels point at one shared Coefficients object, so updateFilters changes them
    // together by assigning into it; replacing the pointer would leave the filters on the old
    // design.
    for (auto& f : bumpFilters)
        f.coefficients = bumpCoefficients;

    for (auto& f : softFilters)
        f.coefficients = softCoefficients;
}

TapePlugin::~TapePlugin()
{
    notifyListenersOfDeletion();
}

namespace
{
constexpr float maxFlutterMs = 1.5f; // the sweep's half depth at flutter 1
constexpr float saturationBias = 0.1f;
constexpr int filterStep = 32;
} // namespace

void TapePlugin::initialise (const PluginInitialisationInfo& info)
{
    Plugin::initialise (info);
    // The sweep peaks at twice the half depth: at 44.1 kHz that is 132.3 samples, rounded up to
    // 133. The 8 spare ones leave room for the neighbours the interpolation reads.
    flutterLine.setMaximumDelayInSamples ((int)std::ceil (2.0f * maxFlutterMs * 0.001f * getSampleRate()) + 8);
    flutterLine.prepare ({getSampleRate(), (juce::uint32)getBlockSize(), 2});
    dcCoefficient = (float)std::exp (-juce::MathConstants<double>::twoPi * 10.0 / getSampleRate());

    for (auto* s : {&bumpDb, &logSoftHz, &driveGain, &flutterSamples, &outGain, &dryGain, &wetGain})
        s->prepare (getSampleRate(), 0.03, 0.0f);

    reset();
}

void TapePlugin::readParameters (bool snap) noexcept
{
    // Equal steps of softer give equal frequency ratios: 0 is 20 kHz, 0.5 about 7.07 kHz, 1 is 2.5
    // kHz. The cap at 0.45 of the sample rate below keeps the low-pass under Nyquist, and the
    // logarithm makes the glide even in pitch.
    const auto softHz =
        20000.0f * std::pow (2500.0f / 20000.0f, juce::jlimit (0.0f, 1.0f, softerParam->getCurrentValue()));
    const float targets[] = {9.0f * fatterParam->getCurrentValue(),
                             std::log (std::min (softHz, (float)(getSampleRate() * 0.45))),
                             juce::Decibels::decibelsToGain (18.0f * louderParam->getCurrentValue()),
                             (float)(flutterParam->getCurrentValue() * maxFlutterMs * 0.001 * getSampleRate()),
                             outputParam->getCurrentValue(),
                             dryLevelParam->getCurrentValue(),
                             wetLevelParam->getCurrentValue()};
    // Paired with targets by index, so both lists must keep the same order.
    fx::Smoothed* values[] = {&bumpDb, &logSoftHz, &driveGain, &flutterSamples, &outGain, &dryGain, &wetGain};

    for (size_t i = 0; i < std::size (values); ++i)
        snap ? values[i]->snap (targets[i]) : values[i]->setTarget (targets[i]);
}

void TapePlugin::updateFilters() noexcept
{
    using AC = juce::dsp::IIR::ArrayCoefficients<float>;
    *bumpCoefficients =
        AC::makePeakFilter (getSampleRate(), 100.0f, 0.7f, juce::Decibels::decibelsToGain (bumpDb.current()));
    *softCoefficients = AC::makeLowPass (getSampleRate(), std::exp (logSoftHz.current()), 0.6f);
}

void TapePlugin::reset()
{
    readParameters (true);
    updateFilters();

    for (auto* filters : {&bumpFilters, &softFilters})
        for (auto& f : *filters)
            f.reset();

    dcIn = {};
    dcOut = {};
    flutterLine.reset();
    wowPhase = flutterPhase = 0.0;
}

void TapePlugin::applyToBuffer (const PluginRenderContext& context)
{
    if (!fx::hasAudio (context))
        return;

    juce::ScopedNoDenormals noDenormals;
    readParameters (false);

    const auto numChannels = fx::channelsToProcess (context);
    const auto n = context.bufferNumSamples;
    const auto wowStep = juce::MathConstants<double>::twoPi * 0.7 / getSampleRate();
    const auto flutterStep = juce::MathConstants<double>::twoPi * 6.5 / getSampleRate();
    const auto biasOffset = std::tanh (saturationBias);
    const auto data = fx::stereoPointers (context);

    for (int i = 0; i < n; ++i)
    {
        // The filters are redesigned at each block start and, while either value glides, every 32
        // samples. The last step may be short: with n = 100 the skips are 32, 32, 32 and 4, so a
        // glide advances by exactly the block.
        if (i % filterStep == 0 && (bumpDb.isSmoothing() || logSoftHz.isSmoothing() || i == 0))
        {
            const auto num = std::min (filterStep, n - i);
            bumpDb.skip (num);
            logSoftHz.skip (num);
            updateFilters();
        }

        // Advanced once per frame, outside the channel loop, so both channels share the values and
        // the glides keep their length.
        const auto drive = driveGain.next();
        const auto depth = flutterSamples.next();
        const auto out = outGain.next(), dry = dryGain.next(), wet = wetGain.next();
        // The sine weights add up to 1, so the delay runs from 0 to twice depth and does not go
        // negative.
        const auto sweep = depth * (1.0f + 0.6f * (float)std::sin (wowPhase) + 0.4f * (float)std::sin (flutterPhase));
        wowPhase = std::fmod (wowPhase + wowStep, juce::MathConstants<double>::twoPi);
        flutterPhase = std::fmod (flutterPhase + flutterStep, juce::MathConstants<double>::twoPi);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto x = data[(size_t)ch][i];
            auto y = softFilters[(size_t)ch].processSample (bumpFilters[(size_t)ch].processSample (x));
            // Subtracting tanh of the bias maps a filtered sample of 0 back to 0.
            y = std::tanh (y * drive + saturationBias) - biasOffset;

            // The bias adds even harmonics and a little DC; the blocker takes the DC out again.
            const auto blocked = y - dcIn[(size_t)ch] + dcCoefficient * dcOut[(size_t)ch];
            dcIn[(size_t)ch] = y;
            dcOut[(size_t)ch] = blocked;

            // Pushed before popping, so a sweep of 0 returns this very sample. The dry part is not
            // delayed, and out scales the wet part alone.
            flutterLine.pushSample (ch, blocked);
            data[(size_t)ch][i] = flutterLine.popSample (ch, sweep) * out * wet + x * dry;
        }
    }

    for (auto* filters : {&bumpFilters, &softFilters})
        for (auto& f : *filters)
            f.snapToZero();

    // dcOut feeds back on itself and would decay through ever smaller values; dcIn is just the
    // last input and needs no such step.
    for (auto& v : dcOut)
        if (std::abs (v) < 1.0e-15f)
            v = 0.0f;
}

} // namespace engine
