/*
 * Distorts the signal with a tanh curve run at a raised sample rate, then blends it with the
 * untouched input. Each chunk is copied aside, high-passed and amplified, upsampled, shaped,
 * downsampled and mixed with the copy. Oversampling delays the shaped signal, so the copy passes
 * through a delay of the same length to stay aligned. initialise() sets up that delay and the
 * chunk-sized buffers, then calls reset(), which clears all the filters and jumps the smoothers to
 * the current parameters.
 */
#include "engine/plugins/DrivePlugin.h"

#include "engine/Identifiers.h"

namespace engine
{

DrivePlugin::DrivePlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    bindProperty (driveValue, IDs::drive, 0.4f);
    driveParam = addParam ("drive", "drive", juce::NormalisableRange<float> (0.0f, 1.0f), 0.4f, &driveValue);
    bindProperty (highpassValue, IDs::highpass, 0.0f);
    highpassParam =
        addParam ("highpass", "highpass", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f, &highpassValue);
    bindProperty (outlevelValue, IDs::outlevel, 0.7f);
    outlevelParam =
        addParam ("outlevel", "outlevel", juce::NormalisableRange<float> (0.0f, 1.0f), 0.7f, &outlevelValue);
    bindProperty (dryLevelValue, IDs::dryLevel, 0.0f);
    dryLevelParam =
        addParam ("dry level", "dry level", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f, &dryLevelValue);
    bindProperty (wetLevelValue, IDs::wetLevel, 1.0f);
    wetLevelParam =
        addParam ("wet level", "wet level", juce::NormalisableRange<float> (0.0f, 1.0f), 1.0f, &wetLevelValue);
}

DrivePlugin::~DrivePlugin()
{
    notifyListenersOfDeletion();
}

void DrivePlugin::initialise (const PluginInitialisationInfo& info)
{
    Plugin::initialise (info);
    // The oversampler and dryBuffer hold at most one block of this size, which is why
    // applyToBuffer() works in chunks.
    oversampling.initProcessing ((size_t)getBlockSize());
    // The latency is rounded to whole samples so that the dry delay needs no interpolation.
    latencySamples = juce::roundToInt (oversampling.getLatencyInSamples());
    highpass.prepare ({getSampleRate(), (juce::uint32)getBlockSize(), 2});
    highpass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    dryDelay.setMaximumDelayInSamples (latencySamples + 1);
    dryDelay.prepare ({getSampleRate(), (juce::uint32)getBlockSize(), 2});
    dryDelay.setDelay ((float)latencySamples);
    dryBuffer.setSize (2, getBlockSize());

    for (auto* s : {&logCutoff, &driveGain, &outGain, &dryGain, &wetGain})
        s->prepare (getSampleRate(), 0.02, 0.0f);

    reset();
}

// Rounds just as initialise() does, so the latency reported equals the delay given to the dry
// signal.
double DrivePlugin::getLatencySeconds()
{
    return juce::roundToInt (oversampling.getLatencyInSamples()) / getSampleRate();
}

// Targets and smoothers are paired by index and must be kept in the same order. The cutoff glides
// as a logarithm, even in pitch, and is capped at 0.45 of the sample rate to stay below Nyquist.
void DrivePlugin::readParameters (bool snap) noexcept
{
    const float targets[] = {
        std::log (std::min (highpassHz (highpassParam->getCurrentValue()), (float)(getSampleRate() * 0.45))),
        juce::Decibels::decibelsToGain (driveDb (driveParam->getCurrentValue())), outlevelParam->getCurrentValue(),
        dryLevelParam->getCurrentValue(), wetLevelParam->getCurrentValue()};
    fx::Smoothed* values[] = {&logCutoff, &driveGain, &outGain, &dryGain, &wetGain};

    for (size_t i = 0; i < std::size (values); ++i)
        snap ? values[i]->snap (targets[i]) : values[i]->setTarget (targets[i]);

    // Elsewhere the filter is updated only during a glide, so a jump must set its cutoff directly.
    if (snap)
        highpass.setCutoffFrequency (std::exp (logCutoff.current()));
}

void DrivePlugin::reset()
{
    oversampling.reset();
    highpass.reset();
    dryDelay.reset();
    readParameters (true);
}

void DrivePlugin::applyToBuffer (const PluginRenderContext& context)
{
    // The buffers, and the chunk size the loop steps by, come from initialise(), so without it the
    // audio is left as it is.
    if (!fx::hasAudio (context) || !isInitialised())
        return;

    juce::ScopedNoDenormals noDenormals;
    readParameters (false);

    auto& buffer = *context.destBuffer;
    const auto numChannels = fx::channelsToProcess (context);

    // With a block size of 512, a request for 1200 samples runs as chunks of 512, 512 and 176.
    for (int pos = 0; pos < context.bufferNumSamples; pos += getBlockSize())
    {
        const auto start = context.bufferStartSample + pos;
        const auto n = std::min (getBlockSize(), context.bufferNumSamples - pos);

        // The copy must come first, since everything below overwrites the buffer in place.
        for (int ch = 0; ch < numChannels; ++ch)
            dryBuffer.copyFrom (ch, 0, buffer, ch, start, n);

        // High-pass, then the drive gain, at the base rate.
        for (int i = 0; i < n; ++i)
        {
            // The cutoff moves once every 16 samples to save work, and skip() advances its
            // smoother by the samples covered, fewer at the end of a chunk.
            if (logCutoff.isSmoothing() && i % 16 == 0)
                highpass.setCutoffFrequency (std::exp (logCutoff.skip (std::min (16, n - i))));

            const auto gain = driveGain.next();

            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto* d = buffer.getWritePointer (ch, start);
                d[i] = highpass.processSample (ch, d[i]) * gain;
            }
        }

        // A mono buffer feeds its one channel to both sides of the oversampler.
        float* channels[2]{buffer.getWritePointer (0, start), buffer.getWritePointer (numChannels > 1 ? 1 : 0, start)};
        juce::dsp::AudioBlock<float> block (channels, 2, (size_t)n);

        // The tanh curve creates harmonics above the input's range. At the higher rate most of
        // them have room, and the filter on the way down removes them instead of letting them fold
        // back as aliasing.
        auto up = oversampling.processSamplesUp (block);

        for (size_t ch = 0; ch < up.getNumChannels(); ++ch)
        {
            auto* d = up.getChannelPointer (ch);

            for (size_t i = 0; i < up.getNumSamples(); ++i)
                d[i] = std::tanh (d[i]);
        }

        // A mono buffer takes back one side; the other goes to a spare channel.
        if (numChannels < 2)
        {
            // Both sides carry the same signal, so either will do. Channel 1 of dryBuffer is free
            // to take the unwanted one, because a mono chunk keeps its dry copy in channel 0.
            float* mono[2]{dryBuffer.getWritePointer (1), buffer.getWritePointer (0, start)};
            juce::dsp::AudioBlock<float> monoBlock (mono, 2, (size_t)n);
            oversampling.processSamplesDown (monoBlock);
        }
        else
        {
            oversampling.processSamplesDown (block);
        }

        for (int i = 0; i < n; ++i)
        {
            // Drawn once per sample, outside the channel loop, so both channels get the same gains
            // and the glides run at the right speed.
            const auto out = outGain.next(), dry = dryGain.next(), wet = wetGain.next();

            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto* d = buffer.getWritePointer (ch, start);
                // Pushing before popping makes the delay exactly latencySamples; with a latency of
                // 0 the sample just pushed comes straight back.
                dryDelay.pushSample (ch, dryBuffer.getSample (ch, i));
                // The output level scales only the distorted part; the dry part follows its own
                // level alone.
                d[i] = d[i] * out * wet + dryDelay.popSample (ch) * dry;
            }
        }

        highpass.snapToZero();
    }
}

} // namespace engine
