#pragma once

#include "riffmill/band/Biquad.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

namespace band
{
/** One band lane's strip: low cut, three equaliser bands and a compressor, plus the send to the band reverb
    (which the player mixes). The six values are atomics the message thread stores, clamped, and the audio thread
    reads once a block; everything else belongs to the audio thread, set up by prepare while no block runs. */
struct LaneStrip
{
    std::atomic<int> lowCut{0}; ///< 0..300 Hz, below 1 off
    std::atomic<int> lows{0};   ///< -12..12 dB low shelf at 200 Hz
    std::atomic<int> mids{0};   ///< -12..12 dB peak at 800 Hz
    std::atomic<int> highs{0};  ///< -12..12 dB high shelf at 2500 Hz
    std::atomic<int> comp{0};   ///< 0..100
    std::atomic<int> reverb{0}; ///< 0..100 % to the band reverb

    /** The values one block plays with. */
    struct Values
    {
        int lowCut = 0, lows = 0, mids = 0, highs = 0, comp = 0, reverb = 0;

        bool isFlat() const noexcept
        {
            return lowCut == 0 && lows == 0 && mids == 0 && highs == 0 && comp == 0 && reverb == 0;
        }
    };

    Values load() const noexcept;

    /** [message] Stores the values, each clamped to its range. */
    void store (int lowCutHz, int lowsDb, int midsDb, int highsDb, int compAmount, int reverbSend) noexcept;

    /** Clears every filter and the compressor for a device rate. Not on the audio thread (the compressor's
        ballistics allocate); no block may run. */
    void prepare (double rate);

    /** [audio] Low cut, equaliser and compressor over a block (at most 8192 frames), in place. */
    void process (const Values&, float* left, float* right, int n, double rate) noexcept;

    /** [audio] The lane played without its strip: the low cut starts from silence when it comes back. */
    void bypass() noexcept { resetLowCut = true; }

    /** The compressor's settings for an amount 1..100: threshold and ratio, and the make-up gain in decibels. */
    struct Compression
    {
        float thresholdDb, ratio, makeUpDb;
    };

    static Compression compressionFor (int amount) noexcept;

    static constexpr int maxBlock = 8192;

private:
    std::array<BiquadState, 2> lowCutFirst, lowCutSecond, lowShelf, peak, highShelf;
    juce::dsp::Compressor<float> compressor;
    bool resetLowCut = true;
};

/** The band's ducking of the bass under the kick: a kick sets the level, which decays in 110 ms; the bass follows
    it down in 3 ms. Audio thread. */
struct KickDucker
{
    float kick = 0.0f, amount = 0.0f;

    /** A kick at a velocity 0..1. */
    void hit (float velocity) noexcept { kick = juce::jlimit (0.4f, 1.0f, velocity + 0.3f); }

    void process (float* left, float* right, int n, double rate) noexcept;

    void clear() noexcept { kick = amount = 0.0f; }
};

} // namespace band
