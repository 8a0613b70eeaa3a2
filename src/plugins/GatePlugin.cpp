/*
 * Connects the gate's signal path to the plugin's parameters, bypass switch and meters. initialise
 * prepares the path for the engine's rate; after that applyToBuffer reads the parameters once per
 * block and publishes the gain reduction through an atomic. The bypass exists twice, as a stored
 * value for the message thread and as an atomic copy for the audio thread.
 */
#include "plugins/GatePlugin.h"

#include "plugins/PluginIdentifiers.h"

namespace zell
{

GatePlugin::GatePlugin (const engine::PluginCreationInfo& info)
    : OwnPlugin (info)
{
    addBoundParameter (threshold, "threshold", "Threshold", IDs::gateThreshold, -80.0f, 0.0f, -80.0f,
                       ParameterText::threshold);
    addBoundParameter (range, "range", "Range", IDs::gateRange, -80.0f, 0.0f, -40.0f, ParameterText::decibels);
    addBoundParameter (release, "release", "Release", IDs::gateRelease, 20.0f, 1000.0f, 150.0f,
                       ParameterText::milliseconds);

    // A plain setting, not an undoable step; a direct write of the property reaches the audio thread too.
    bypassValue.referTo (state, IDs::gateBypass, nullptr, false);
    bindAtomicCopy (bypassValue, audioBypass);
}

GatePlugin::~GatePlugin()
{
    notifyListenersOfDeletion();
}

void GatePlugin::initialise (const engine::PluginInitialisationInfo& info)
{
    Plugin::initialise (info);
    dsp.prepare (info.sampleRate);
    gainReductionDb = 0.0f;
}

void GatePlugin::reset()
{
    dsp.reset();
    gainReductionDb = 0.0f;
}

void GatePlugin::setGateBypass (bool shouldBypass)
{
    bypassValue = shouldBypass;
    // applyToBuffer reads this copy, not the cached value.
    audioBypass = shouldBypass;
}

bool GatePlugin::isGateActive() const
{
    return !bypassValue.get() && GateDsp::isActiveThreshold (threshold.current());
}

void GatePlugin::applyToBuffer (const engine::PluginRenderContext& context)
{
    const auto block = getBlock (context);

    if (block.left == nullptr)
        return;

    // Measured before the gate overwrites the block, so the meters show the input even while the
    // gate is off.
    raisePeaks (inputPeaks, block.left, block.right, block.numSamples);

    const auto t = threshold.current();

    if (audioBypass.load (std::memory_order_relaxed) || !GateDsp::isActiveThreshold (t))
    {
        // Keeps an idle gate open at gain 1, so switching it on starts without an old envelope or
        // a closed gain.
        dsp.reset();
        gainReductionDb = 0.0f;
        return;
    }

    const auto smallest =
        dsp.process (block.left, block.right, block.numSamples, t, range.current(), release.current());
    // A smallest gain of 0.01 reads as 40 dB; the reading stops at 80.
    gainReductionDb = smallest < 1.0f ? -juce::Decibels::gainToDecibels (smallest, -80.0f) : 0.0f;
}

} // namespace zell
