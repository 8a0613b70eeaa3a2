#pragma once

#include "plugins/LimiterDsp.h"
#include "plugins/OwnPlugin.h"

namespace zell
{

/** A look-ahead peak limiter for one or two channels with an input gain. It delays the signal by 5 ms and
    reports that delay as its latency, so the engine lines the output up. Type "zellLimiter". Message thread only,
    except applyToBuffer (audio) and the reading marked. */
class LimiterPlugin : public OwnPlugin
{
public:
    explicit LimiterPlugin (const engine::PluginCreationInfo&);
    ~LimiterPlugin() override;

    static constexpr const char* xmlTypeName = "zellLimiter";

    juce::String getName() const override { return "Limiter"; }
    juce::String getPluginType() const override { return xmlTypeName; }
    juce::String getShortName (int) const override { return "Lim"; }
    juce::String getSelectableDescription() override { return "Limiter Plugin"; }

    void initialise (const engine::PluginInitialisationInfo&) override;
    void reset() override;
    void applyToBuffer (const engine::PluginRenderContext&) override;
    int getNumOutputChannelsGivenInputs (int numInputs) override { return std::min (numInputs, 2); }

    /** The look-ahead at the rate the plugin was prepared for. */
    double getLatencySeconds() override;

    engine::AutomatableParameter* getGainParameter() const noexcept { return gain.parameter; }
    engine::AutomatableParameter* getCeilingParameter() const noexcept { return ceiling.parameter; }
    engine::AutomatableParameter* getReleaseParameter() const noexcept { return release.parameter; }

    int getLookAheadSamples() const noexcept { return dsp.getLookAhead(); }

    /** [any] The last block's gain reduction in dB, positive, 0 for none. */
    float getGainReductionDb() const noexcept { return gainReductionDb.load (std::memory_order_relaxed); }

private:
    BoundParameter gain, ceiling, release;
    LimiterDsp dsp;
    float inputGain = 1.0f;
    std::atomic<float> gainReductionDb{0.0f};

    static float gainFor (float decibels) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimiterPlugin)
};

} // namespace zell
