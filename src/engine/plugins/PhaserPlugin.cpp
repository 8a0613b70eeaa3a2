/*
 * Runs a two-channel phaser whose settings travel from the edit's tree to the audio thread as
 * atomics. A change in the tree runs the callbacks bound in the constructor, which store the
 * clamped values, and applyToBuffer picks them up at its next block through updatePhaser.
 * initialise must come first, since it prepares the phaser and sizes the mono scratch buffer.
 */
#include "engine/plugins/PhaserPlugin.h"

#include "engine/Identifiers.h"

namespace engine
{

namespace
{
float clampProp (float value, float low, float high, float fallback)
{
    // jlimit alone would let NaN through, as its comparisons are all false. With limits 1 to 10, a
    // stored 12 reads as 10.
    return std::isfinite (value) ? juce::jlimit (low, high, value) : fallback;
}
} // namespace

PhaserPlugin::PhaserPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    bindProperty (depth, IDs::depth, 5.0f);
    bindProperty (rate, IDs::rate, 0.5f);
    bindProperty (feedback, IDs::feedback, 0.5f);

    // The callbacks ignore the raw value and store the getter's, so a depth of 50 in the tree
    // reaches the audio thread as 10.
    bindAtomicCopy<float> (depth, [this] (float) { depthForAudio = getDepth(); });
    bindAtomicCopy<float> (rate, [this] (float) { rateForAudio = getRate(); });
    bindAtomicCopy<float> (feedback, [this] (float) { feedbackForAudio = getFeedback(); });
}

PhaserPlugin::~PhaserPlugin()
{
    notifyListenersOfDeletion();
}

float PhaserPlugin::getDepth() const
{
    return clampProp (depth.get(), 1.0f, 10.0f, 5.0f);
}
float PhaserPlugin::getRate() const
{
    return clampProp (rate.get(), 0.05f, 5.0f, 0.5f);
}
float PhaserPlugin::getFeedback() const
{
    return clampProp (feedback.get(), 0.0f, 0.95f, 0.5f);
}

void PhaserPlugin::setDepth (float v)
{
    // The atomic is not set here: the change in the tree triggers its refresh.
    if (isPartOfEdit() && std::isfinite (v))
        depth = juce::jlimit (1.0f, 10.0f, v);
}

void PhaserPlugin::setRate (float v)
{
    if (isPartOfEdit() && std::isfinite (v))
        rate = juce::jlimit (0.05f, 5.0f, v);
}

void PhaserPlugin::setFeedback (float v)
{
    if (isPartOfEdit() && std::isfinite (v))
        feedback = juce::jlimit (0.0f, 0.95f, v);
}

void PhaserPlugin::initialise (const PluginInitialisationInfo& info)
{
    Plugin::initialise (info);
    phaser.prepare ({getSampleRate(), (juce::uint32)getBlockSize(), 2});
    phaser.setCentreFrequency (1300.0f);
    phaser.setMix (0.5f);
    monoScratch.setSize (2, getBlockSize());
    // -1 lies outside all three ranges, so the reset below sends every setting to the phaser.
    lastDepth = lastRate = lastFeedback = -1.0f;
    reset();
}

void PhaserPlugin::reset()
{
    updatePhaser();
    phaser.reset();
}

void PhaserPlugin::updatePhaser() noexcept
{
    const auto d = depthForAudio.load (std::memory_order_relaxed);
    const auto r = rateForAudio.load (std::memory_order_relaxed);
    const auto f = feedbackForAudio.load (std::memory_order_relaxed);

    // The depth range 1 to 10 maps to 0 to 1: 5 gives (5 - 1) / 9, about 0.44.
    if (d != lastDepth)
        phaser.setDepth (((lastDepth = d) - 1.0f) / 9.0f);

    if (r != lastRate)
        phaser.setRate (lastRate = r);

    if (f != lastFeedback)
        phaser.setFeedback (lastFeedback = f);
}

void PhaserPlugin::applyToBuffer (const PluginRenderContext& context)
{
    auto* buffer = context.destBuffer;

    if (buffer == nullptr || context.bufferNumSamples <= 0 || buffer->getNumChannels() == 0)
        return;

    juce::ScopedNoDenormals noDenormals;
    updatePhaser();
    const auto start = context.bufferStartSample, n = context.bufferNumSamples;

    if (buffer->getNumChannels() >= 2)
    {
        juce::dsp::AudioBlock<float> block (buffer->getArrayOfWritePointers(), 2, (size_t)start, (size_t)n);
        phaser.process (juce::dsp::ProcessContextReplacing<float> (block));
        return;
    }

    // The phaser runs two channels; a mono buffer goes through both sides and keeps the left.
    for (int pos = 0; pos < n; pos += monoScratch.getNumSamples())
    {
        // A block longer than the scratch is split: 1200 samples with a scratch of 512 run as 512,
        // 512 and 176.
        const auto num = std::min (monoScratch.getNumSamples(), n - pos);

        for (int ch = 0; ch < 2; ++ch)
            monoScratch.copyFrom (ch, 0, *buffer, 0, start + pos, num);

        juce::dsp::AudioBlock<float> block (monoScratch.getArrayOfWritePointers(), 2, 0, (size_t)num);
        phaser.process (juce::dsp::ProcessContextReplacing<float> (block));
        buffer->copyFrom (0, start + pos, monoScratch, 0, 0, num);
    }
}

} // namespace engine
