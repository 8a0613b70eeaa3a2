#pragma once

#include "engine/plugins/Plugin.h"
#include "engine/plugins/PluginDsp.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace engine
{

/** Tape warmth. In order: the head bump (fatter: up to +9 dB around 100 Hz), the softened highs (softer: a low-pass
    from 20 kHz down to 2.5 kHz), a slightly asymmetric soft saturation driven by up to +18 dB (louder) with a DC
    blocker after it, wow and flutter (a delay swept by 0.7 Hz and 6.5 Hz sines, up to 3 ms deep), then output as
    the output gain and the dry/wet mix. Type "airwindows_totape5".
    Message thread only, except initialise on a render thread and reset/applyToBuffer [audio]. */
class TapePlugin : public Plugin
{
public:
    explicit TapePlugin (const PluginCreationInfo&);
    ~TapePlugin() override;

    static const char* getPluginName() { return "Tape (warmth)"; }
    static constexpr const char* xmlTypeName = "airwindows_totape5";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    void initialise (const PluginInitialisationInfo&) override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;

    AutomatableParameter* louderParam = nullptr;   // "louder"
    AutomatableParameter* softerParam = nullptr;   // "softer"
    AutomatableParameter* fatterParam = nullptr;   // "fatter"
    AutomatableParameter* flutterParam = nullptr;  // "flutter"
    AutomatableParameter* outputParam = nullptr;   // "output"
    AutomatableParameter* dryLevelParam = nullptr; // "dry level"
    AutomatableParameter* wetLevelParam = nullptr; // "wet level"

private:
    using Filter = juce::dsp::IIR::Filter<float>;
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    Coefficients::Ptr bumpCoefficients, softCoefficients;
    std::array<Filter, 2> bumpFilters, softFilters;
    std::array<float, 2> dcIn{}, dcOut{};
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd> flutterLine;
    fx::Smoothed bumpDb, logSoftHz, driveGain, flutterSamples, outGain, dryGain, wetGain;
    double wowPhase = 0.0, flutterPhase = 0.0;
    float dcCoefficient = 0.999f;

    void readParameters (bool snap) noexcept;
    void updateFilters() noexcept;

    juce::CachedValue<float> louderValue, softerValue, fatterValue, flutterValue, outputValue, dryLevelValue,
        wetLevelValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapePlugin)
};

} // namespace engine
