/*
 * Shapes a lane's tone and ducks the bass, in place on stereo blocks. Settings pass from store
 * through the atomics and load to process, which runs low cut, shelves and peak, then the
 * compressor. Coefficients are worked out on each call, while filter and compressor memory carries
 * over between blocks, so prepare has to come first. The reverb send is only carried along here,
 * not applied.
 */
#include "riffmill/band/LaneStrip.h"

namespace band
{

LaneStrip::Values LaneStrip::load() const noexcept
{
    // The six loads are separate, so a store running meanwhile can yield a mix of old and new
    // values, each still within its range.
    return {lowCut.load(), lows.load(), mids.load(), highs.load(), comp.load(), reverb.load()};
}

void LaneStrip::store (int lowCutHz, int lowsDb, int midsDb, int highsDb, int compAmount, int reverbSend) noexcept
{
    lowCut.store (juce::jlimit (0, 300, lowCutHz));
    lows.store (juce::jlimit (-12, 12, lowsDb));
    mids.store (juce::jlimit (-12, 12, midsDb));
    highs.store (juce::jlimit (-12, 12, highsDb));
    comp.store (juce::jlimit (0, 100, compAmount));
    reverb.store (juce::jlimit (0, 100, reverbSend));
}

void LaneStrip::prepare (double rate)
{
    compressor.prepare ({rate, (juce::uint32)maxBlock, 2});
    compressor.reset();
    compressor.setAttack (8.0f);
    compressor.setRelease (120.0f);

    for (auto* states : {&lowCutFirst, &lowCutSecond, &lowShelf, &peak, &highShelf})
        for (auto& s : *states)
            s.clear();

    resetLowCut = true;
}

LaneStrip::Compression LaneStrip::compressionFor (int amount) noexcept
{
    const auto c = (float)juce::jmin (amount, 100);
    const auto threshold = -4.0f - 0.3f * c;
    const auto ratio = 1.5f + 0.045f * c;
    // Make-up starts once the threshold drops below -12 dB. Amount 50 gives -19 dB, ratio 3.75 and
    // 0.733 * 7 * 0.7 = about 3.6 dB; amount 20 gives -10 dB and no make-up.
    return {threshold, ratio, (1.0f - 1.0f / ratio) * juce::jmax (0.0f, -12.0f - threshold) * 0.7f};
}

void LaneStrip::process (const Values& v, float* left, float* right, int n, double rate) noexcept
{
    float* channels[] = {left, right};

    const auto run = [&channels, n] (std::array<BiquadState, 2>& states, const Biquad& c)
    {
        for (int ch = 0; ch < 2; ++ch)
            states[(size_t)ch].process (c, channels[ch], n);
    };

    if (v.lowCut < 1)
    {
        // The skipped filter's memory goes stale, so the next block that uses it clears it first.
        resetLowCut = true;
    }
    else
    {
        if (resetLowCut)
        {
            for (auto& s : lowCutFirst)
                s.clear();

            for (auto& s : lowCutSecond)
                s.clear();

            resetLowCut = false;
        }

        // Two sections of a fourth-order Butterworth high-pass.
        run (lowCutFirst, Biquad::highPass (v.lowCut, 0.5412, rate));
        run (lowCutSecond, Biquad::highPass (v.lowCut, 1.3066, rate));
    }

    if (v.lows != 0)
        run (lowShelf, Biquad::lowShelf (200.0, v.lows, rate));

    if (v.mids != 0)
        run (peak, Biquad::peaking (800.0, 0.7, v.mids, rate));

    if (v.highs != 0)
        run (highShelf, Biquad::highShelf (2500.0, v.highs, rate));

    if (v.comp > 0)
    {
        const auto settings = compressionFor (v.comp);
        compressor.setThreshold (settings.thresholdDb);
        compressor.setRatio (settings.ratio);
        juce::dsp::AudioBlock<float> block (channels, 2, (size_t)n);
        compressor.process (juce::dsp::ProcessContextReplacing<float> (block));
        block.multiplyBy (juce::Decibels::decibelsToGain (settings.makeUpDb, -1000.0f));
    }
}

void KickDucker::process (float* left, float* right, int n, double rate) noexcept
{
    // Per-sample coefficients from the time constants: at 48000 Hz the follower closes 1 -
    // exp(-1/144), about 0.7 %, of the remaining distance per sample.
    const auto follow = 1.0f - (float)std::exp (-1.0 / (0.003 * rate));
    const auto decay = (float)std::exp (-1.0 / (0.11 * rate));

    for (int i = 0; i < n; ++i)
    {
        // The target is at most 0.6, since hit limits kick to 1, so the gain stays above 0.4. Both
        // channels share it, which keeps the stereo balance.
        amount += (0.6f * kick - amount) * follow;
        kick *= decay;
        const auto gain = 1.0f - amount;
        left[i] *= gain;
        right[i] *= gain;
    }
}

} // namespace band
