#pragma once

#include "riffmill/band/Biquad.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <vector>

namespace band
{
/** The band's master effects as the message thread sets them: equaliser, compressor, delay and reverb, each with its
    switch. Every setter clamps; the audio thread reads each value once a block. Any thread. */
class MasterFx
{
public:
    void setEqOn (bool on) noexcept { eqOn.store (on); }
    void setEqLow (float db) noexcept { eqLow.store (clamp (db, -12.0f, 12.0f, 0.0f)); }
    void setEqMid (float db) noexcept { eqMid.store (clamp (db, -12.0f, 12.0f, 0.0f)); }
    void setEqHigh (float db) noexcept { eqHigh.store (clamp (db, -12.0f, 12.0f, 0.0f)); }
    void setCompOn (bool on) noexcept { compOn.store (on); }
    void setCompThresh (float db) noexcept { compThresh.store (clamp (db, -60.0f, 0.0f, -18.0f)); }
    void setCompRatio (float ratio) noexcept { compRatio.store (clamp (ratio, 1.0f, 20.0f, 3.0f)); }
    void setCompMakeup (float db) noexcept { compMakeup.store (clamp (db, 0.0f, 24.0f, 0.0f)); }
    void setDelayOn (bool on) noexcept { delayOn.store (on); }
    void setDelayTime (float ms) noexcept { delayTime.store (clamp (ms, 20.0f, 1200.0f, 300.0f)); }
    void setDelayFb (float feedback) noexcept { delayFb.store (clamp (feedback, 0.0f, 0.95f, 0.35f)); }
    void setDelayMix (float mix) noexcept { delayMix.store (clamp (mix, 0.0f, 1.0f, 0.25f)); }
    void setReverbOn (bool on) noexcept { reverbOn.store (on); }
    void setReverbSize (float size) noexcept { reverbSize.store (clamp (size, 0.0f, 1.0f, 0.5f)); }
    void setReverbDamp (float damping) noexcept { reverbDamp.store (clamp (damping, 0.0f, 1.0f, 0.5f)); }
    void setReverbMix (float mix) noexcept { reverbMix.store (clamp (mix, 0.0f, 1.0f, 0.28f)); }

    /** The values one block plays with. */
    struct Values
    {
        bool eqOn, compOn, delayOn, reverbOn;
        float eqLow, eqMid, eqHigh, compThresh, compRatio, compMakeup, delayTime, delayFb, delayMix, reverbSize,
            reverbDamp, reverbMix;

        bool anyOn() const noexcept { return eqOn || compOn || delayOn || reverbOn; }
    };

    Values load() const noexcept;

private:
    /** A value outside the range takes its end; one that is not a number takes the default. */
    static float clamp (float v, float low, float high, float fallback) noexcept
    {
        return std::isfinite (v) ? juce::jlimit (low, high, v) : fallback;
    }

    std::atomic<bool> eqOn{false}, compOn{false}, delayOn{false}, reverbOn{false};
    std::atomic<float> eqLow{0.0f}, eqMid{0.0f}, eqHigh{0.0f};
    std::atomic<float> compThresh{-18.0f}, compRatio{3.0f}, compMakeup{0.0f};
    std::atomic<float> delayTime{300.0f}, delayFb{0.35f}, delayMix{0.25f};
    std::atomic<float> reverbSize{0.5f}, reverbDamp{0.5f}, reverbMix{0.28f};
};

/** The audio thread's side of the master effects: the state the chain runs with. prepare (delay lines, reverb and
    compressor buffers) allocates and runs while no block does; process does not. */
class MasterChain
{
public:
    void prepare (double rate, int maxBlock);

    /** [audio] The chain over a stereo block, in place. */
    void process (const MasterFx::Values&, float* left, float* right, int n) noexcept;

    /** The delay in samples the chain plays for a time in milliseconds. */
    int delaySamples (float milliseconds) const noexcept;

private:
    double rate = 44100.0;
    juce::Reverb reverb;
    juce::dsp::Compressor<float> compressor;
    std::array<std::vector<float>, 2> delayLines;
    int writeIndex = 0;
    std::array<BiquadState, 2> lowShelf, peak, highShelf;
};

} // namespace band
