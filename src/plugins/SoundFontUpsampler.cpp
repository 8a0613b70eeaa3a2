#include "plugins/SoundFontUpsampler.h"

#include <cmath>

namespace zell
{

namespace
{
/** The zeroth-order modified Bessel function of the first kind, by its power series. */
double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;

    for (int k = 1; k < 50 && term > 1.0e-12 * sum; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }

    return sum;
}

// A Kaiser window for about 100 dB in the stop band.
constexpr double kaiserBeta = 10.0;
} // namespace

SoundFontUpsampler::SoundFontUpsampler (int upFactor)
    : factor (juce::jmax (2, upFactor))
    , phases ((size_t)(factor * tapsPerPhase), 0.0f)
{
    const auto centre = latencyFor (factor);
    const auto length = 2 * centre + 1;
    // Cut-off midway between the pass band's edge (0.4) and the images (0.5 of the input rate), as a fraction of
    // the output rate.
    const auto cutoff = 0.45 / factor;
    std::vector<double> taps ((size_t)length);
    double sum = 0.0;

    for (int n = 0; n < length; ++n)
    {
        const auto t = n - centre;
        const auto sinc =
            t == 0 ? 2.0 * cutoff
                   : std::sin (juce::MathConstants<double>::twoPi * cutoff * t) / (juce::MathConstants<double>::pi * t);
        const auto ratio = (double)t / centre;
        const auto window =
            besselI0 (kaiserBeta * std::sqrt (juce::jmax (0.0, 1.0 - ratio * ratio))) / besselI0 (kaiserBeta);
        taps[(size_t)n] = sinc * window;
        sum += taps[(size_t)n];
    }

    // Output sample n * factor + p sums taps p, p + factor, ... against inputs n, n - 1, ...; the gain of factor
    // makes up for the zeros between the inputs.
    for (int p = 0; p < factor; ++p)
        for (int k = 0; k < tapsPerPhase; ++k)
            if (const auto n = p + k * factor; n < length)
                phases[(size_t)(p * tapsPerPhase + k)] = (float)(taps[(size_t)n] * factor / sum);

    for (auto& h : history)
        h.assign ((size_t)(2 * tapsPerPhase), 0.0f);
}

void SoundFontUpsampler::reset() noexcept
{
    for (auto& h : history)
        std::fill (h.begin(), h.end(), 0.0f);

    position = 0;
}

void SoundFontUpsampler::process (const float* inLeft, const float* inRight, int numInputFrames, float* outLeft,
                                  float* outRight) noexcept
{
    const float* inputs[] = {inLeft, inRight};
    float* outputs[] = {outLeft, outRight};

    for (int i = 0; i < numInputFrames; ++i)
    {
        // The newest input goes just before the previous one, so the window reads newest first.
        position = position == 0 ? tapsPerPhase - 1 : position - 1;

        for (size_t ch = 0; ch < 2; ++ch)
        {
            auto& h = history[ch];
            h[(size_t)position] = h[(size_t)(position + tapsPerPhase)] = inputs[ch][i];
            const auto* window = h.data() + position;
            auto* out = outputs[ch] + (size_t)i * (size_t)factor;

            for (int p = 0; p < factor; ++p)
            {
                const auto* taps = phases.data() + (size_t)(p * tapsPerPhase);
                float y = 0.0f;

                for (int k = 0; k < tapsPerPhase; ++k)
                    y += taps[k] * window[k];

                out[p] = y;
            }
        }
    }
}

} // namespace zell
