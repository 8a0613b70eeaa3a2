/*
 * Applies one gain per channel, worked out from a fader position and a balance pan, to the first
 * two channels of the buffer. positionToDb and getChannelGains give the targets; leftGain and
 * rightGain carry the present gain from block to block. reset jumps to the targets. applyToBuffer
 * moves towards them in one of two ways: across the block while automation plays, otherwise with
 * the fixed-length smoothing that initialise sets up.
 */
#include "engine/plugins/VolumeAndPanPlugin.h"

#include "engine/Identifiers.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace engine
{

VolumeAndPanPlugin::VolumeAndPanPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    bindProperty (volume, IDs::volume, getUnityPosition());
    bindProperty (pan, IDs::pan, 0.0f);
    volParam = addParam ("volume", "Volume", {0.0f, 1.0f}, getUnityPosition(), &volume);
    panParam = addParam ("pan", "Pan", {-1.0f, 1.0f}, 0.0f, &pan);

    volParam->valueToStringFunction = [] (float p) { return juce::Decibels::toString (positionToDb (p), 1, -100.0f); };
}

VolumeAndPanPlugin::~VolumeAndPanPlugin()
{
    notifyListenersOfDeletion();
}

// Natural logarithm, so halving the position costs about 13.9 dB: 0.5 gives -7.9 dB. Positions
// below about 0.005 fall under -100 dB, which getChannelGains turns into a gain of 0.
float VolumeAndPanPlugin::positionToDb (float position) noexcept
{
    return position > 0.0f ? 20.0f * std::log (position) + 6.0f : -100.0f;
}

float VolumeAndPanPlugin::dbToPosition (float db) noexcept
{
    // NaN and both infinities give position 0, so +infinity is silence rather than the top.
    if (!std::isfinite (db) || db <= -100.0f)
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, std::exp ((db - 6.0f) / 20.0f));
}

std::pair<float, float> VolumeAndPanPlugin::getChannelGains (float db, float panValue) noexcept
{
    const auto gain = juce::Decibels::decibelsToGain (db, -100.0f);
    const auto p = juce::jlimit (-1.0f, 1.0f, std::isfinite (panValue) ? panValue : 0.0f);
    // Only the side away from the pan is turned down: 0 dB at pan 0.5 gives {0.5, 1}, at -1 it
    // gives {1, 0}.
    return {p > 0.0f ? gain * (1.0f - p) : gain, p < 0.0f ? gain * (1.0f + p) : gain};
}

void VolumeAndPanPlugin::initialise (const PluginInitialisationInfo& info)
{
    Plugin::initialise (info);
    leftGain.reset (getSampleRate(), 0.02);
    rightGain.reset (getSampleRate(), 0.02);
    reset();
}

void VolumeAndPanPlugin::reset()
{
    const auto [l, r] = getChannelGains (positionToDb (volParam->getCurrentValue()), panParam->getCurrentValue());
    leftGain.setCurrentAndTargetValue (l);
    rightGain.setCurrentAndTargetValue (r);
}

void VolumeAndPanPlugin::applyToBuffer (const PluginRenderContext& context)
{
    auto* buffer = context.destBuffer;

    if (buffer == nullptr || context.bufferNumSamples <= 0)
        return;

    const auto [l, r] = getChannelGains (positionToDb (volParam->getCurrentValue()), panParam->getCurrentValue());
    // A target equal to the present one leaves a glide in progress alone, so this can run every
    // block.
    leftGain.setTargetValue (l);
    rightGain.setTargetValue (r);

    const auto start = context.bufferStartSample, n = context.bufferNumSamples;
    juce::LinearSmoothedValue<float>* gains[2]{&leftGain, &rightGain};

    // Automation gives the value at the block's end: ramping across the block follows the curve without the lag of
    // the 20 ms smoothing.
    if (volParam->isAutomationPlaying() || panParam->isAutomationPlaying())
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& g = *gains[ch];
            const auto from = g.getCurrentValue(), to = g.getTargetValue();

            if (ch < buffer->getNumChannels() && !(from == 1.0f && to == 1.0f))
                buffer->applyGainRamp (ch, start, n, from, to);

            // Stored even for a channel the buffer lacks, so the next block starts from this one's
            // end.
            g.setCurrentAndTargetValue (to);
        }

        return;
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        auto& g = *gains[ch];

        if (ch >= buffer->getNumChannels())
        {
            // Keeps the unused side's glide in time in case a later buffer has that channel.
            g.skip (n);
            continue;
        }

        if (!g.isSmoothing())
        {
            if (g.getTargetValue() != 1.0f) // unity leaves the samples untouched
                buffer->applyGain (ch, start, n, g.getTargetValue());

            continue;
        }

        // Per sample, so the ramp lasts its 20 ms whatever the block size.
        auto* samples = buffer->getWritePointer (ch, start);

        for (int i = 0; i < n; ++i)
            samples[i] *= g.getNextValue();
    }
}

float VolumeAndPanPlugin::getVolumeDb() const
{
    return positionToDb (volParam->getCurrentValue());
}

void VolumeAndPanPlugin::setVolumeDb (float db)
{
    // The parameter holds a fader position, so anything above +6 dB is sent as 1.
    volParam->setParameter (dbToPosition (db), juce::sendNotification);
}

float VolumeAndPanPlugin::getPan() const
{
    return panParam->getCurrentValue();
}

void VolumeAndPanPlugin::setPan (float newPan)
{
    panParam->setParameter (newPan, juce::sendNotification);
}

} // namespace engine
