/*
 * Gathers six automatable 0..1 parameters into one struct, feeds it to a juce::Reverb and runs
 * that in place on the render buffer. applyToBuffer passes the struct on only when it differs from
 * lastParameters, the set applied last. initialise and reset apply it without comparing and clear
 * the tail, so both refresh lastParameters as well. initialise comes before the first block, since
 * it gives the reverb its sample rate.
 */
#include "engine/plugins/ReverbPlugin.h"

#include "engine/Identifiers.h"

namespace engine
{

ReverbPlugin::ReverbPlugin (const PluginCreationInfo& info)
    : Plugin (info)
{
    // The value is bound before addParam gets its address, and both calls carry the same default;
    // the pairs below follow suit.
    bindProperty (roomSizeValue, IDs::roomSize, 0.5f);
    roomSizeParam =
        addParam ("room size", "room size", juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f, &roomSizeValue);
    bindProperty (dampingValue, IDs::damping, 0.5f);
    dampingParam = addParam ("damping", "damping", juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f, &dampingValue);
    bindProperty (wetLevelValue, IDs::wetLevel, 0.33f);
    wetLevelParam =
        addParam ("wet level", "wet level", juce::NormalisableRange<float> (0.0f, 1.0f), 0.33f, &wetLevelValue);
    bindProperty (dryLevelValue, IDs::dryLevel, 0.4f);
    dryLevelParam =
        addParam ("dry level", "dry level", juce::NormalisableRange<float> (0.0f, 1.0f), 0.4f, &dryLevelValue);
    bindProperty (widthValue, IDs::width, 1.0f);
    widthParam = addParam ("width", "width", juce::NormalisableRange<float> (0.0f, 1.0f), 1.0f, &widthValue);
    bindProperty (modeValue, IDs::mode, 0.0f);
    modeParam = addParam ("mode", "mode", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f, &modeValue);
}

ReverbPlugin::~ReverbPlugin()
{
    notifyListenersOfDeletion();
}

juce::Reverb::Parameters ReverbPlugin::getReverbParameters() const noexcept
{
    juce::Reverb::Parameters p;
    p.roomSize = roomSizeParam->getCurrentValue();
    p.damping = dampingParam->getCurrentValue();
    p.wetLevel = wetLevelParam->getCurrentValue();
    p.dryLevel = dryLevelParam->getCurrentValue();
    p.width = widthParam->getCurrentValue();
    p.freezeMode = modeParam->getCurrentValue();
    return p;
}

// Compares exactly, with no tolerance, so even the smallest automation step reaches the reverb.
static bool sameParameters (const juce::Reverb::Parameters& a, const juce::Reverb::Parameters& b) noexcept
{
    return a.roomSize == b.roomSize && a.damping == b.damping && a.wetLevel == b.wetLevel && a.dryLevel == b.dryLevel &&
           a.width == b.width && a.freezeMode == b.freezeMode;
}

void ReverbPlugin::initialise (const PluginInitialisationInfo& info)
{
    Plugin::initialise (info);
    lastParameters = getReverbParameters();
    reverb.setParameters (lastParameters);
    reverb.setSampleRate (getSampleRate()); // allocates, and starts the gains at their targets
    reverb.reset();
}

void ReverbPlugin::reset()
{
    // Unlike initialise, this keeps the sample rate, so the delay lines are cleared but not
    // resized.
    lastParameters = getReverbParameters();
    reverb.setParameters (lastParameters);
    reverb.reset();
}

void ReverbPlugin::applyToBuffer (const PluginRenderContext& context)
{
    auto* buffer = context.destBuffer;

    // Zero channels must leave here too, as channel 0 is fetched below without a further check.
    if (buffer == nullptr || context.bufferNumSamples <= 0 || buffer->getNumChannels() == 0)
        return;

    juce::ScopedNoDenormals noDenormals;

    if (const auto p = getReverbParameters(); !sameParameters (p, lastParameters))
    {
        lastParameters = p;
        reverb.setParameters (p); // the reverb glides its gains and damping itself
    }

    const auto start = context.bufferStartSample, n = context.bufferNumSamples;

    // Two channels at most are processed; a third or later one passes through unchanged.
    if (buffer->getNumChannels() > 1)
        reverb.processStereo (buffer->getWritePointer (0, start), buffer->getWritePointer (1, start), n);
    else
        reverb.processMono (buffer->getWritePointer (0, start), n);
}

} // namespace engine
