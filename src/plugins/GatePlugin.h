#pragma once

#include "plugins/GateDsp.h"
#include "plugins/OwnPlugin.h"

namespace zell
{

/** A downward noise gate for one or two channels. Its threshold starts at -80 dB, which is "Off": the gate then
    passes audio unchanged. It reports its input peaks and the last block's gain reduction for the editors.
    Type "zellGate". Message thread only, except applyToBuffer (audio) and the readings marked. */
class GatePlugin : public OwnPlugin
{
public:
    explicit GatePlugin (const engine::PluginCreationInfo&);
    ~GatePlugin() override;

    static constexpr const char* xmlTypeName = "zellGate";

    juce::String getName() const override { return "Noise Gate"; }
    juce::String getPluginType() const override { return xmlTypeName; }
    juce::String getShortName (int) const override { return "Gate"; }
    juce::String getSelectableDescription() override { return "Gate Plugin"; }

    void initialise (const engine::PluginInitialisationInfo&) override;
    void reset() override;
    void applyToBuffer (const engine::PluginRenderContext&) override;
    int getNumOutputChannelsGivenInputs (int numInputs) override { return std::min (numInputs, 2); }

    /** Bypasses the gate (not undoably); the audio thread follows from its next block. */
    void setGateBypass (bool);
    bool isGateBypassed() const { return bypassValue.get(); }

    /** Whether the gate works: not bypassed and the threshold above "Off". */
    bool isGateActive() const;

    engine::AutomatableParameter* getThresholdParameter() const noexcept { return threshold.parameter; }
    engine::AutomatableParameter* getRangeParameter() const noexcept { return range.parameter; }
    engine::AutomatableParameter* getReleaseParameter() const noexcept { return release.parameter; }

    /** [any] The input level per channel since the last reading; taking it leaves 0. */
    PeakPair inputPeaks{};

    /** [any] The last block's gain reduction in dB, positive, 0 for none. */
    float getGainReductionDb() const noexcept { return gainReductionDb.load (std::memory_order_relaxed); }

private:
    BoundParameter threshold, range, release;
    GateDsp dsp;
    std::atomic<float> gainReductionDb{0.0f};
    juce::CachedValue<bool> bypassValue;
    std::atomic<bool> audioBypass{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GatePlugin)
};

} // namespace zell
