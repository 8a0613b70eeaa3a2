#include "engine/audio/TimeStretcher.h"

#include "../AllocationCounter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

/** Half a second of silence, then a second and a half of 440 Hz at 0.5, then silence. */
std::vector<float> toneInput()
{
    std::vector<float> in ((size_t)(3.0 * rate), 0.0f);

    for (size_t i = (size_t)(0.5 * rate); i < (size_t)(2.0 * rate); ++i)
        in[i] = 0.5f * (float)std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (double)i / rate);

    return in;
}

/** Runs a mono input through the stretcher as the band player does: it asks, it is given, it answers. */
std::vector<float> stretch (engine::TimeStretcher& s, const std::vector<float>& in, size_t outFrames)
{
    std::vector<float> out, inBlock ((size_t)s.getMaxFramesNeeded()), outBlock (block);
    size_t read = 0;

    while (out.size() < outFrames)
    {
        const auto want = (size_t)s.getFramesNeeded();

        for (size_t i = 0; i < want; ++i)
            inBlock[i] = read + i < in.size() ? in[read + i] : 0.0f;

        read += want;
        const float* ins[] = {inBlock.data()};
        float* outs[] = {outBlock.data()};
        const auto got = s.processData (ins, (int)want, outs);
        out.insert (out.end(), outBlock.begin(), outBlock.begin() + got);

        if (got == 0 && want == 0)
            break;
    }

    return out;
}

struct Envelope
{
    double onset = -1, end = -1, hertz = 0, peak = 0;
};

/** Where the level first and last reaches half its peak (5 ms windows), and the frequency between by zero
    crossings. */
Envelope envelopeOf (const std::vector<float>& x)
{
    const auto window = (size_t)(0.005 * rate);
    std::vector<double> rms;

    for (size_t i = 0; i + window <= x.size(); i += window)
    {
        double sum = 0;

        for (size_t j = i; j < i + window; ++j)
            sum += (double)x[j] * x[j];

        rms.push_back (std::sqrt (sum / (double)window));
    }

    Envelope e;

    for (auto v : rms)
        e.peak = std::max (e.peak, v);

    for (size_t w = 0; w < rms.size(); ++w)
        if (rms[w] >= 0.5 * e.peak)
        {
            if (e.onset < 0)
                e.onset = (double)(w * window) / rate;

            e.end = (double)((w + 1) * window) / rate;
        }

    const auto from = (size_t)((e.onset + 0.1) * rate), to = (size_t)((e.end - 0.1) * rate);
    int crossings = 0;

    for (size_t i = from + 1; i < to && i < x.size(); ++i)
        if ((x[i - 1] < 0) != (x[i] < 0))
            ++crossings;

    e.hertz = to > from ? crossings / 2.0 / ((double)(to - from) / rate) : 0;
    return e;
}
} // namespace

TEST (TimeStretcher, ChangesTheLengthKeepingPitchAndTheStartInTime)
{
    struct Case
    {
        float timeRatio;
    };

    for (const auto c : {Case{1.0f / 1.05f}, Case{0.5f}, Case{2.0f}, Case{1.0f}})
    {
        SCOPED_TRACE (c.timeRatio);
        engine::TimeStretcher s;
        ASSERT_TRUE (s.initialise (rate, block, 1, engine::TimeStretcher::rubberband));
        ASSERT_TRUE (s.setSpeedAndPitch (c.timeRatio, 0.0f));

        const auto out = stretch (s, toneInput(), (size_t)(3.0 * rate * c.timeRatio));
        const auto e = envelopeOf (out);
        EXPECT_NEAR (e.onset, 0.5 * c.timeRatio, 0.012);
        EXPECT_NEAR (e.end - e.onset, 1.5 * c.timeRatio, 0.02);
        EXPECT_NEAR (e.hertz, 440.0, 4.4);
        EXPECT_NEAR (e.peak, 0.5 / std::sqrt (2.0), 0.07); // a slow stretch wavers a little
    }

    // A pitch shift of an octave up keeps the length.
    engine::TimeStretcher s;
    ASSERT_TRUE (s.initialise (rate, block, 1, engine::TimeStretcher::melodyne));
    ASSERT_TRUE (s.setSpeedAndPitch (1.0f, 12.0f));
    const auto e = envelopeOf (stretch (s, toneInput(), (size_t)(3.0 * rate)));
    EXPECT_NEAR (e.hertz, 880.0, 8.8);
    EXPECT_NEAR (e.end - e.onset, 1.5, 0.02);
}

TEST (TimeStretcher, RefusesWhatItCannotDo)
{
    engine::TimeStretcher s;
    EXPECT_FALSE (s.initialise (rate, block, 2, engine::TimeStretcher::disabled));
    EXPECT_FALSE (s.isInitialised());
    EXPECT_FALSE (s.setSpeedAndPitch (0.5f, 0.0f));
    EXPECT_EQ (s.getFramesNeeded(), 0);

    ASSERT_TRUE (s.initialise (rate, block, 2, engine::TimeStretcher::rubberband));
    EXPECT_GE (s.getFramesNeeded(), 1);
    EXPECT_LE (s.getFramesNeeded(), s.getMaxFramesNeeded());

    for (const auto ratio : {0.2f, 4.5f, 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_FALSE (s.setSpeedAndPitch (ratio, 0.0f)) << ratio;
}

// After initialise, a real-time stretcher does its whole job on the audio thread without the heap or a lock: every
// ratio it takes, restarts, and a flush at the end.
TEST (TimeStretcher, RealTimeUseAllocatesAndLocksNothingAfterInitialise)
{
    engine::TimeStretcher s;
    ASSERT_TRUE (s.initialise (rate, block, 2, engine::TimeStretcher::rubberband));
    std::vector<float> left ((size_t)s.getMaxFramesNeeded(), 0.25f), right = left, outLeft (block), outRight (block);
    const float* in[] = {left.data(), right.data()};
    float* out[] = {outLeft.data(), outRight.data()};
    long long produced = 0;

    const engine::test::ScopedAllocationCounter counter;

    for (const auto ratio : {1.0f, 0.25f, 1.0f / 1.05f, 4.0f, 1.1f, 0.5f})
    {
        s.reset();
        s.setSpeedAndPitch (ratio, 0.0f);

        for (int i = 0; i < 200; ++i)
            produced += s.processData (in, s.getFramesNeeded(), out);
    }

    while (s.flush (out) > 0)
        ++produced;

    const auto counts = counter.getCounts();
    EXPECT_TRUE (counts.isClean()) << counts.describe();
    EXPECT_GT (produced, 200 * block);
}
