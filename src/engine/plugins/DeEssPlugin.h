#pragma once

#include "engine/plugins/Plugin.h"
#include "engine/plugins/PluginDsp.h"

#include <juce_dsp/juce_dsp.h>

namespace engine
{

/** A de-esser. A band-pass at 3.5 kHz (freq 0) to 9 kHz (freq 1), on a log scale, feeds a fast peak detector;
    where the band rises above the threshold (-6 dBFS at intense 0 down to -48 dBFS at intense 1) the band alone is
    turned down by three quarters of the excess, never more than maxds x 24 dB. Lows and mids pass untouched.
    Type "airwindows_deess".
    Message thread only, except initialise on a render thread and reset/applyToBuffer [audio]. */
class DeEssPlugin : public Plugin
{
public:
    explicit DeEssPlugin (const PluginCreationInfo&);
    ~DeEssPlugin() override;

    static const char* getPluginName() { return "De-esser (vocals)"; }
    static constexpr const char* xmlTypeName = "airwindows_deess";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    void initialise (const PluginInitialisationInfo&) override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;

    static float bandHz (float freq) noexcept
    {
        return 3500.0f * std::pow (9000.0f / 3500.0f, juce::jlimit (0.0f, 1.0f, freq));
    }
    static float thresholdDb (float intense) noexcept { return -6.0f - 42.0f * juce::jlimit (0.0f, 1.0f, intense); }
    static float maxReductionDb (float maxds) noexcept { return 24.0f * juce::jlimit (0.0f, 1.0f, maxds); }

    /** [any] The band's reduction in the last block, dB (0 or more). */
    std::atomic<float> reductionDb{0.0f};

    AutomatableParameter* intenseParam = nullptr;  // "intense"
    AutomatableParameter* maxdsParam = nullptr;    // "maxds"
    AutomatableParameter* freqParam = nullptr;     // "freq"
    AutomatableParameter* dryLevelParam = nullptr; // "dry level"
    AutomatableParameter* wetLevelParam = nullptr; // "wet level"

private:
    juce::dsp::StateVariableTPTFilter<float> band;
    juce::dsp::BallisticsFilter<float> detector;
    fx::Smoothed logBandHz, threshold, maxReduction, dryGain, wetGain;

    void readParameters (bool snap) noexcept;

    juce::CachedValue<float> intenseValue, maxdsValue, freqValue, dryLevelValue, wetLevelValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeEssPlugin)
};

} // namespace engine
