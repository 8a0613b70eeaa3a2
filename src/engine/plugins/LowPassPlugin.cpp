/*
 * Filters the block in place, in short steps so that the cutoff can glide. The message thread
 * stores the mode as text and hands the audio thread an atomic flag, while the audio side keeps
 * its own filterIsLowPass to notice a change. The cutoff is smoothed as a logarithm and turned
 * back into hertz when the filter is set.
 */
#include "engine/plugins/LowPassPlugin.h"

#include "engine/Identifiers.h"

namespace engine
{

LowPassPlugin::LowPassPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    bindProperty (frequency, IDs::frequency, 1000.0f);
    bindProperty (mode, IDs::mode, juce::String ("lowpass"));

    juce::NormalisableRange<float> range (10.0f, 22000.0f);
    range.setSkewForCentre (std::sqrt (10.0f * 22000.0f));
    frequencyParam = addParam ("frequency", "Frequency", range, 1000.0f, &frequency);
    bindAtomicCopy<juce::String> (mode, [this] (const juce::String&) { lowPassForAudio = isLowPass(); });
}

LowPassPlugin::~LowPassPlugin()
{
    notifyListenersOfDeletion();
}

bool LowPassPlugin::isLowPass() const
{
    // Any text other than highpass counts as low-pass, so an unknown mode still gives a working
    // filter.
    return !mode.get().trim().equalsIgnoreCase ("highpass");
}

void LowPassPlugin::setLowPass (bool shouldBeLowPass)
{
    if (isPartOfEdit())
        mode = shouldBeLowPass ? "lowpass" : "highpass";
}

namespace
{
constexpr int cutoffStep = 16; // samples between cutoff updates while it glides
}

float LowPassPlugin::targetLogCutoff() const noexcept
{
    // The limits keep the logarithm finite and the cutoff below half the sample rate: at 44100 Hz,
    // 22000 becomes 21609.
    const auto hz = juce::jlimit (10.0f, (float)(getSampleRate() * 0.49),
                                  fx::finiteOr (frequencyParam->getCurrentValue(), 1000.0f));
    return std::log (hz);
}

void LowPassPlugin::applyType (bool lowPass) noexcept
{
    filterIsLowPass = lowPass;
    filter.setType (lowPass ? juce::dsp::StateVariableTPTFilterType::lowpass
                            : juce::dsp::StateVariableTPTFilterType::highpass);
}

void LowPassPlugin::initialise (const PluginInitialisationInfo& info)
{
    Plugin::initialise (info);
    filter.prepare ({getSampleRate(), (juce::uint32)getBlockSize(), 2});
    filter.setResonance (1.0f / juce::MathConstants<float>::sqrt2);
    logCutoff.prepare (getSampleRate(), 0.05, targetLogCutoff());
    reset();
}

void LowPassPlugin::reset()
{
    applyType (lowPassForAudio.load());
    // The glide is skipped here, so playback starts at the present setting rather than sweeping
    // from an old one.
    logCutoff.snap (targetLogCutoff());
    filter.setCutoffFrequency (std::exp (logCutoff.current()));
    filter.reset();
}

void LowPassPlugin::applyToBuffer (const PluginRenderContext& context)
{
    if (!fx::hasAudio (context))
        return;

    juce::ScopedNoDenormals noDenormals;

    if (const bool lowPass = lowPassForAudio.load (std::memory_order_relaxed); lowPass != filterIsLowPass)
        applyType (lowPass);

    logCutoff.setTarget (targetLogCutoff());

    auto& buffer = *context.destBuffer;
    const auto numChannels = fx::channelsToProcess (context);
    const auto start = context.bufferStartSample, n = context.bufferNumSamples;

    // Updating every 16 samples avoids an exponential per sample; the last step is shorter when n
    // is not a multiple of 16.
    for (int pos = 0; pos < n; pos += cutoffStep)
    {
        const auto num = std::min (cutoffStep, n - pos);

        // Once the glide has ended, the filter keeps its last cutoff and this work is skipped.
        if (logCutoff.isSmoothing())
            filter.setCutoffFrequency (std::exp (logCutoff.skip (num)));

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* data = buffer.getWritePointer (ch, start + pos);

            for (int i = 0; i < num; ++i)
                data[i] = filter.processSample (ch, data[i]);
        }
    }

    filter.snapToZero();
}

} // namespace engine
