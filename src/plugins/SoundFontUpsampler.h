#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace zell
{

/** Raises stereo audio by a whole factor through a linear-phase, band-limited polyphase FIR: the band up to 0.4 of
    the input rate passes flat, and everything from half the input rate up (the images) is cut by about 100 dB.
    The filter is designed in the constructor (off the audio thread); process allocates nothing.
    One thread uses an object at a time. */
class SoundFontUpsampler
{
public:
    /** factor is 2 or more. */
    explicit SoundFontUpsampler (int factor);

    int getFactor() const noexcept { return factor; }

    /** The filter's delay, in output samples. */
    int getLatencySamples() const noexcept { return latencyFor (factor); }

    /** The delay for a factor, in output samples, without building a filter. */
    static constexpr int latencyFor (int factor) noexcept { return factor > 1 ? halfLengthPerFactor * factor : 0; }

    /** Takes numInputFrames frames of each channel and writes factor times as many to the outputs. */
    void process (const float* inLeft, const float* inRight, int numInputFrames, float* outLeft,
                  float* outRight) noexcept;

    /** Clears the filter's memory. */
    void reset() noexcept;

private:
    // The filter has 2 * halfLengthPerFactor * factor + 1 taps, so every phase has tapsPerPhase of them.
    static constexpr int halfLengthPerFactor = 32;
    static constexpr int tapsPerPhase = 2 * halfLengthPerFactor + 1;

    const int factor;
    std::vector<float> phases; // factor rows of tapsPerPhase, each row newest-input first

    // Each channel's last tapsPerPhase inputs, written twice so that a window of them is always contiguous.
    std::array<std::vector<float>, 2> history;
    int position = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundFontUpsampler)
};

} // namespace zell
