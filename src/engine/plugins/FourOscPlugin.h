#pragma once

#include "engine/plugins/MidiMessageArray.h"
#include "engine/plugins/Plugin.h"
#include "engine/plugins/PluginDsp.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

namespace engine
{

/** A four-oscillator synth. Params level, attack, decay, sustain, release, filterFreq, filterRes; props
    osc1Wave..osc4Wave (0 off, 1 sine, 2 saw, 3 square, 4 noise) and osc1Tune..osc4Tune (semitones). Type "4osc".
    Sixteen voices, each the mix of its oscillators (saw and square band-limited) through an ADSR and a 24 dB
    ladder low-pass; a seventeenth note takes the oldest voice. It follows note on/off, the sustain pedal (CC64)
    and all-notes-off (CC123) or all-sound-off (CC120).
    Message thread only, except initialise on a render thread and reset/applyToBuffer [audio]. */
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

    void initialise (const PluginInitialisationInfo&) override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;

    static constexpr int numVoices = 16;

    /** [audio, or any while not rendering] The voices sounding now, releasing ones included. */
    int getNumActiveVoices() const noexcept;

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
    std::array<std::atomic<int>, numOscillators> wavesForAudio{}, tunesForAudio{};

    struct Voice
    {
        int note = -1;
        float gain = 0.0f;
        bool held = false, sustained = false;
        juce::uint32 startedAt = 0;
        std::array<double, numOscillators> phases{};
        juce::ADSR envelope;
        juce::dsp::LadderFilter<float> filter;
        juce::Random noise;
    };

    std::array<Voice, numVoices> voices;
    juce::AudioBuffer<float> voiceBuffer;
    fx::Smoothed levelGain;
    juce::ADSR::Parameters envelopeParameters;
    float lastCutoff = -1.0f, lastResonance = -1.0f;
    bool sustainDown = false;
    juce::uint32 noteCounter = 0;

    void readParameters (bool snap) noexcept;
    void handle (const MidiMessageArray::Event&) noexcept;
    void startNote (int note, int velocity) noexcept;
    void releaseVoice (Voice&) noexcept;
    void render (juce::AudioBuffer<float>&, int start, int num, int numChannels) noexcept;
    void renderVoice (Voice&, float* out, int num) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FourOscPlugin)
};

} // namespace engine
