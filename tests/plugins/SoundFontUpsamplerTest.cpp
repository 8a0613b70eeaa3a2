#include "plugins/SoundFontUpsampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace zell::test
{

namespace
{
/** The level in dB of the component at a whole number of cycles over a window of samples (1.0 amplitude = 0 dB). */
double levelDb (const float* x, int length, int cycles)
{
    std::complex<double> sum;

    for (int n = 0; n < length; ++n)
        sum += (double)x[n] * std::polar (1.0, -juce::MathConstants<double>::twoPi * cycles * n / length);

    return 20.0 * std::log10 (std::max (1.0e-12, 2.0 * std::abs (sum) / length));
}
} // namespace

TEST (SoundFontUpsamplerTest, PassesTheBandAtUnitGainCutsTheImagesAndDelaysByItsLatency)
{
    struct Case
    {
        int factor;
        double frequency; // of the input rate
    };

    // From low notes to the edge of the band FluidSynth plays into.
    for (const auto& c : {Case{2, 0.01}, Case{2, 0.23}, Case{2, 0.4}, Case{4, 0.01}, Case{4, 0.23}, Case{4, 0.4}})
    {
        SCOPED_TRACE (juce::String (c.factor) + "x at " + juce::String (c.frequency));
        SoundFontUpsampler up (c.factor);
        EXPECT_EQ (up.getLatencySamples(), SoundFontUpsampler::latencyFor (c.factor));

        constexpr int window = 4096, warmUp = 512;
        const auto cycles = (int)std::lround (c.frequency * window);
        std::vector<float> in (window + warmUp), out ((size_t)((window + warmUp) * c.factor));

        for (size_t n = 0; n < in.size(); ++n)
            in[n] = (float)std::sin (juce::MathConstants<double>::twoPi * cycles * (double)n / window);

        up.process (in.data(), in.data(), (int)in.size(), out.data(), out.data());

        // The output window holds the same number of cycles of the tone; each image sits at input rate - tone.
        const auto* steady = out.data() + warmUp * c.factor;
        const auto length = window * c.factor;
        EXPECT_NEAR (levelDb (steady, length, cycles), 0.0, 0.01);

        for (int k = 1; k < c.factor; ++k)
        {
            SCOPED_TRACE (k);
            EXPECT_LT (levelDb (steady, length, k * window - cycles), -90.0);
            EXPECT_LT (levelDb (steady, length, k * window + cycles), -90.0);
        }
    }

    // An impulse comes out centred on the latency, and the filter is symmetric about it (linear phase).
    for (const auto factor : {2, 4})
    {
        SCOPED_TRACE (factor);
        SoundFontUpsampler up (factor);
        const auto latency = up.getLatencySamples();
        std::vector<float> in (256, 0.0f), out ((size_t)(256 * factor));
        in[0] = 1.0f;
        up.process (in.data(), in.data(), (int)in.size(), out.data(), out.data());
        EXPECT_EQ (std::max_element (out.begin(), out.end()) - out.begin(), latency);

        for (int d = 1; d <= latency; ++d)
            ASSERT_NEAR (out[(size_t)(latency - d)], out[(size_t)(latency + d)], 1.0e-6f) << d;

        for (size_t n = (size_t)(2 * latency + 1); n < out.size(); ++n)
            ASSERT_EQ (out[n], 0.0f) << n;
    }
}

TEST (SoundFontUpsamplerTest, PiecesOfAnyLengthGiveTheSameOutputAsOneCallAndResetForgets)
{
    juce::Random random (7);
    std::vector<float> left (1000), right (1000);

    for (size_t n = 0; n < left.size(); ++n)
    {
        left[n] = random.nextFloat() * 2.0f - 1.0f;
        right[n] = random.nextFloat() * 2.0f - 1.0f;
    }

    for (const auto factor : {2, 4})
    {
        SCOPED_TRACE (factor);
        const auto size = left.size() * (size_t)factor;
        std::vector<float> wholeLeft (size), wholeRight (size), partLeft (size), partRight (size);
        SoundFontUpsampler whole (factor), parts (factor);
        whole.process (left.data(), right.data(), (int)left.size(), wholeLeft.data(), wholeRight.data());

        // Filled with noise first, then reset: the output must not remember it.
        parts.process (right.data(), left.data(), 300, partLeft.data(), partRight.data());
        parts.reset();

        for (int done = 0, piece = 1; done < (int)left.size(); piece = piece * 3 % 97 + 1)
        {
            const auto n = std::min (piece, (int)left.size() - done);
            parts.process (left.data() + done, right.data() + done, n, partLeft.data() + done * factor,
                           partRight.data() + done * factor);
            done += n;
        }

        EXPECT_EQ (partLeft, wholeLeft);
        EXPECT_EQ (partRight, wholeRight);
        EXPECT_NE (wholeLeft, wholeRight); // the channels are kept apart
    }
}

} // namespace zell::test
