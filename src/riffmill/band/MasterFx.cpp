/*
 * Runs the band's master effects over a stereo block in place: equaliser, compressor, delay, then
 * reverb, each behind its own switch. MasterFx::load copies the shared settings once, and
 * MasterChain::process works from that copy. Filter memory, delay lines and reverb tail live in
 * MasterChain between blocks. prepare sets the rate and sizes the lines, so it has to precede
 * processing.
 */
#include "riffmill/band/MasterFx.h"

namespace band
{

MasterFx::Values MasterFx::load() const noexcept
{
    // The order must follow the declaration order in Values, because the aggregate is filled by
    // position.
    return {eqOn.load(),     compOn.load(),     delayOn.load(),    reverbOn.load(),   eqLow.load(),     eqMid.load(),
            eqHigh.load(),   compThresh.load(), compRatio.load(),  compMakeup.load(), delayTime.load(), delayFb.load(),
            delayMix.load(), reverbSize.load(), reverbDamp.load(), reverbMix.load()};
}

void MasterChain::prepare (double deviceRate, int maxBlock)
{
    // A rate of zero or less would give empty time spans and unusable coefficients, so 44100
    // stands in.
    rate = deviceRate > 0 ? deviceRate : 44100.0;
    compressor.prepare ({rate, (juce::uint32)juce::jmax (4096, maxBlock), 2});
    compressor.reset();
    compressor.setAttack (12.0f);
    compressor.setRelease (140.0f);

    // Room for the longest delay, 1.2 s, with some to spare.
    for (auto& line : delayLines)
        line.assign ((size_t)(8 + (int)(1.3 * rate)), 0.0f);

    writeIndex = 0;
    reverb.setSampleRate (rate);
    reverb.reset();

    for (auto* states : {&lowShelf, &peak, &highShelf})
        for (auto& s : *states)
            s.clear();
}

int MasterChain::delaySamples (float milliseconds) const noexcept
{
    const auto length = (int)delayLines[0].size();
    const auto d = (int)((float)rate * milliseconds * 0.001f);
    // Keeping the result within 1..length - 1 means the read position never meets the write
    // position, and one wrap is enough. At 48000 Hz, 300 ms is 14400 samples. Unprepared lines
    // have length 0, which is why process checks for empty ones before calling.
    return d > 0 ? juce::jmin (length - 1, d) : 1;
}

void MasterChain::process (const MasterFx::Values& v, float* left, float* right, int n) noexcept
{
    float* channels[] = {left, right};

    if (v.eqOn)
    {
        // All three bands run, even flat.
        const auto low = Biquad::lowShelf (120.0, v.eqLow, rate);
        const auto mid = Biquad::peaking (1000.0, 0.9, v.eqMid, rate);
        const auto high = Biquad::highShelf (6000.0, v.eqHigh, rate);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                auto x = lowShelf[(size_t)ch].process (low, channels[ch][i]);
                x = peak[(size_t)ch].process (mid, x);
                channels[ch][i] = highShelf[(size_t)ch].process (high, x);
            }
    }

    if (v.compOn)
    {
        compressor.setThreshold (v.compThresh);
        compressor.setRatio (v.compRatio);
        juce::dsp::AudioBlock<float> block (channels, 2, (size_t)n);
        compressor.process (juce::dsp::ProcessContextReplacing<float> (block));

        // 0 dB converts to a gain of exactly 1, and the multiplication is skipped.
        if (const auto makeUp = juce::Decibels::decibelsToGain (v.compMakeup); makeUp != 1.0f)
            block.multiplyBy (makeUp);
    }

    if (v.delayOn && !delayLines[0].empty())
    {
        const auto length = (int)delayLines[0].size();
        const auto d = delaySamples (v.delayTime);
        auto* lineL = delayLines[0].data();
        auto* lineR = delayLines[1].data();

        for (int i = 0; i < n; ++i)
        {
            auto j = writeIndex - d;

            // With length 10, writeIndex 2 and a delay of 5, the read position is -3, which wraps
            // to 7.
            if (j < 0)
                j += length;

            const auto yl = lineL[j], yr = lineR[j];
            // The lines take the dry input plus the fed-back echo, so they are written before the
            // echo is mixed into left and right. Feedback is clamped to 0.95 by its setter, so
            // repeats die away.
            lineL[writeIndex] = yl * v.delayFb + left[i];
            lineR[writeIndex] = yr * v.delayFb + right[i];
            left[i] += yl * v.delayMix;
            right[i] += yr * v.delayMix;

            if (++writeIndex >= length)
                writeIndex = 0;
        }
    }

    if (v.reverbOn)
    {
        juce::Reverb::Parameters p;
        p.roomSize = v.reverbSize;
        p.damping = v.reverbDamp;
        p.wetLevel = v.reverbMix;
        // Dry falls as wet rises: a mix of 0.28 leaves a dry level of 0.72.
        p.dryLevel = 1.0f - v.reverbMix;
        p.width = 1.0f;
        p.freezeMode = 0.0f;
        reverb.setParameters (p);
        reverb.processStereo (left, right, n);
    }
}

} // namespace band
