#pragma once

#include "engine/plugins/Plugin.h"
#include "engine/plugins/PluginDsp.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace engine
{

/** A four-band equaliser: low shelf, two peaks and a high shelf. Type "4bandEq". Parameter moves glide (frequency
    on a log scale) and the coefficients follow every 32 samples, so sweeps do not zip. While an analyser is
    registered, every block's output also goes into a ring for the spectrum display.
    Message thread only, except initialise on a render thread and reset/applyToBuffer [audio]. */
class EqualiserPlugin : public Plugin
{
public:
    explicit EqualiserPlugin (const PluginCreationInfo&);
    ~EqualiserPlugin() override;

    static const char* getPluginName() { return "Equaliser"; }
    static constexpr const char* xmlTypeName = "4bandEq";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    void initialise (const PluginInitialisationInfo&) override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;

    /** [message] The equaliser's gain in dB at a frequency, from the current parameter values. */
    float getDBGainAtFrequency (float frequencyHz) const;

    /** The analyser feed: while analyserUsers > 0 each block appends (L+R)/2 of the output at
        analyserWritePos & (analyserRingSize - 1); the position runs free and is published after the block. */
    static constexpr int analyserRingSize = 8192;
    std::atomic<int> analyserUsers{0};
    float analyserRing[analyserRingSize]{};
    std::atomic<int> analyserWritePos{0};
    std::atomic<float> lastSampleRate{44100.0f};

    AutomatableParameter* loFreqParam = nullptr;   // "Low-pass freq"
    AutomatableParameter* loGainParam = nullptr;   // "Low-pass gain"
    AutomatableParameter* loQParam = nullptr;      // "Low-pass Q"
    AutomatableParameter* midFreq1Param = nullptr; // "Mid freq 1"
    AutomatableParameter* midGain1Param = nullptr; // "Mid gain 1"
    AutomatableParameter* midQ1Param = nullptr;    // "Mid Q 1"
    AutomatableParameter* midFreq2Param = nullptr; // "Mid freq 2"
    AutomatableParameter* midGain2Param = nullptr; // "Mid gain 2"
    AutomatableParameter* midQ2Param = nullptr;    // "Mid Q 2"
    AutomatableParameter* hiFreqParam = nullptr;   // "High-pass freq"
    AutomatableParameter* hiGainParam = nullptr;   // "High-pass gain"
    AutomatableParameter* hiQParam = nullptr;      // "High-pass Q"

private:
    enum class Shape
    {
        lowShelf,
        peak,
        highShelf
    };

    struct Band
    {
        Shape shape = Shape::peak;
        AutomatableParameter *freq = nullptr, *gain = nullptr, *q = nullptr;
        fx::Smoothed logFreq, gainDb, qValue;
        juce::dsp::IIR::Coefficients<float>::Ptr coefficients;
        std::array<juce::dsp::IIR::Filter<float>, 2> filters;
        bool active = false;
    };

    std::array<Band, 4> bands;

    static std::array<float, 6> makeCoefficients (Shape, double sampleRate, float freq, float gainDb, float q);
    void snapBands();
    void updateCoefficients (Band&);
    void feedAnalyser (const juce::AudioBuffer<float>&, int start, int num, int numChannels) noexcept;

    juce::CachedValue<float> loFreqValue, loGainValue, loQValue, midFreq1Value, midGain1Value, midQ1Value,
        midFreq2Value, midGain2Value, midQ2Value, hiFreqValue, hiGainValue, hiQValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqualiserPlugin)
};

} // namespace engine
