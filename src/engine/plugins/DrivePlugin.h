#pragma once

#include "engine/plugins/Plugin.h"
#include "engine/plugins/PluginDsp.h"

#include <juce_dsp/juce_dsp.h>

namespace engine
{

/** A saturating drive: a 12 dB/octave high-pass (20 Hz at highpass 0 up to 800 Hz at 1), up to +36 dB of drive
    into a tanh curve run at four times the rate (so its harmonics do not fold back), and outlevel as the output
    gain, which also bounds the peak. The dry signal is delayed by the oversampling filters' latency before the
    mix. Type "airwindows_drive".
    Message thread only, except initialise on a render thread and reset/applyToBuffer [audio]. */
class DrivePlugin : public Plugin
{
public:
    explicit DrivePlugin (const PluginCreationInfo&);
    ~DrivePlugin() override;

    static const char* getPluginName() { return "Distortion (drive)"; }
    static constexpr const char* xmlTypeName = "airwindows_drive";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    void initialise (const PluginInitialisationInfo&) override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;
    double getLatencySeconds() override;

    /** The high-pass cutoff for a highpass value, and the drive's gain in dB. */
    static float highpassHz (float highpass) noexcept
    {
        return 20.0f * std::pow (40.0f, juce::jlimit (0.0f, 1.0f, highpass));
    }
    static float driveDb (float drive) noexcept { return 36.0f * juce::jlimit (0.0f, 1.0f, drive); }

    AutomatableParameter* driveParam = nullptr;    // "drive"
    AutomatableParameter* highpassParam = nullptr; // "highpass"
    AutomatableParameter* outlevelParam = nullptr; // "outlevel"
    AutomatableParameter* dryLevelParam = nullptr; // "dry level"
    AutomatableParameter* wetLevelParam = nullptr; // "wet level"

private:
    juce::dsp::Oversampling<float> oversampling{2, 2, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true,
                                                true};
    juce::dsp::StateVariableTPTFilter<float> highpass;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> dryDelay;
    juce::AudioBuffer<float> dryBuffer;
    fx::Smoothed logCutoff, driveGain, outGain, dryGain, wetGain;
    int latencySamples = 0;

    void readParameters (bool snap) noexcept;

    juce::CachedValue<float> driveValue, highpassValue, outlevelValue, dryLevelValue, wetLevelValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrivePlugin)
};

} // namespace engine
