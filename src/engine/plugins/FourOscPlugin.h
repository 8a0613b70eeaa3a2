#pragma once

#include "engine/plugins/Plugin.h"

namespace engine
{

/** A four-oscillator synth. Params level, attack, decay, sustain, release, filterFreq, filterRes; props
    osc1Wave..osc4Wave (0 off, 1 sine, 2 saw, 3 square, 4 noise) and osc1Tune..osc4Tune (semitones). Type "4osc".
    Message thread only. */
class FourOscPlugin : public Plugin
{
public:
    explicit FourOscPlugin (const PluginCreationInfo&);
    ~FourOscPlugin() override;

    static const char* getPluginName() { return "4OSC"; }
    static constexpr const char* xmlTypeName = "4osc";

    juce::String getName() const override { return getPluginName(); }
    juce::String getPluginType() const override { return xmlTypeName; }

    bool isSynth() override { return true; }
    bool takesMidiInput() override { return true; }

    static constexpr int numOscillators = 4;

    /** 0 off, 1 sine, 2 saw, 3 square, 4 noise. */
    int getWave (int oscillator) const;
    void setWave (int oscillator, int wave);

    /** Semitones, -36..+36. */
    int getTune (int oscillator) const;
    void setTune (int oscillator, int semitones);

    AutomatableParameter* levelParam = nullptr;
    AutomatableParameter* attackParam = nullptr;
    AutomatableParameter* decayParam = nullptr;
    AutomatableParameter* sustainParam = nullptr;
    AutomatableParameter* releaseParam = nullptr;
    AutomatableParameter* filterFreqParam = nullptr;
    AutomatableParameter* filterResParam = nullptr;

private:
    juce::CachedValue<float> level, attack, decay, sustain, release, filterFreq, filterRes;
    juce::CachedValue<int> waves[numOscillators], tunes[numOscillators];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FourOscPlugin)
};

} // namespace engine
