/*
 * Designs second-order filters and runs them over samples. A maker such as peaking works out the
 * coefficients, makeBiquad scales them, and BiquadState::process applies them. The coefficients
 * hold no signal memory, so several channels can share one Biquad, but each channel needs its own
 * BiquadState.
 */
#pragma once

#include <cmath>

namespace band
{
/** Second-order filter coefficients, already divided by a0. They are worked out in double from the formulas of the
    Audio EQ Cookbook and kept as float, which is what the sample loop runs in. */
struct Biquad
{
    // The defaults pass the signal through unchanged: with a cleared state, y is x.
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    static Biquad highPass (double frequency, double q, double rate) noexcept;
    static Biquad peaking (double frequency, double q, double gainDb, double rate) noexcept;
    static Biquad lowShelf (double frequency, double gainDb, double rate) noexcept;
    static Biquad highShelf (double frequency, double gainDb, double rate) noexcept;
};

/** One channel's memory of a biquad in transposed direct form II. */
struct BiquadState
{
    float s1 = 0.0f, s2 = 0.0f;

    void clear() noexcept { s1 = s2 = 0.0f; }

    float process (const Biquad& c, float x) noexcept
    {
        const auto y = c.b0 * x + s1;
        // s1 takes the s2 of the previous sample, so it must be updated before s2 is overwritten.
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }

    // Works in place and carries the state on, so a signal cut into consecutive blocks comes out
    // as if filtered in one go.
    void process (const Biquad& c, float* samples, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            samples[i] = process (c, samples[i]);
    }
};

inline Biquad makeBiquad (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    return {(float)(b0 / a0), (float)(b1 / a0), (float)(b2 / a0), (float)(a1 / a0), (float)(a2 / a0)};
}

inline Biquad Biquad::highPass (double f, double q, double rate) noexcept
{
    const auto w = 2.0 * M_PI * f / rate;
    const auto alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
    return makeBiquad ((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

inline Biquad Biquad::peaking (double f, double q, double gainDb, double rate) noexcept
{
    const auto w = 2.0 * M_PI * f / rate;
    // Dividing by 40 makes a the square root of the linear gain, because the centre gain is a * a:
    // 12 dB gives a of about 1.995 and a gain of about 3.98. At 0 dB a is 1 and the filter changes
    // nothing.
    const auto a = std::pow (10.0, gainDb / 40.0), alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
    return makeBiquad (1.0 + alpha * a, -2.0 * c, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * c, 1.0 - alpha / a);
}

inline Biquad Biquad::lowShelf (double f, double gainDb, double rate) noexcept
{
    const auto w = 2.0 * M_PI * f / rate;
    // beta fixes the shelf slope at 1, so there is no q to pass. The gain is a * a at 0 Hz and
    // falls to 1 at half the sample rate.
    const auto a = std::pow (10.0, gainDb / 40.0), beta = std::sqrt (2.0 * a) * std::sin (w), c = std::cos (w);
    return makeBiquad (a * ((a + 1) - (a - 1) * c + beta), 2.0 * a * ((a - 1) - (a + 1) * c),
                       a * ((a + 1) - (a - 1) * c - beta), (a + 1) + (a - 1) * c + beta, -2.0 * ((a - 1) + (a + 1) * c),
                       (a + 1) + (a - 1) * c - beta);
}

inline Biquad Biquad::highShelf (double f, double gainDb, double rate) noexcept
{
    const auto w = 2.0 * M_PI * f / rate;
    const auto a = std::pow (10.0, gainDb / 40.0), beta = std::sqrt (2.0 * a) * std::sin (w), c = std::cos (w);
    // The low shelf with the sign of each c term turned round, and so of the middle coefficients:
    // the full gain now lies at half the sample rate and 0 Hz stays at 1.
    return makeBiquad (a * ((a + 1) + (a - 1) * c + beta), -2.0 * a * ((a - 1) + (a + 1) * c),
                       a * ((a + 1) + (a - 1) * c - beta), (a + 1) - (a - 1) * c + beta, 2.0 * ((a - 1) - (a + 1) * c),
                       (a + 1) - (a - 1) * c - beta);
}
} // namespace band
