/*
 * Checks the resampling of clips in two ways: by ear-level results, rendering sines at several
 * speeds and rates and measuring the peak that comes out, and by comparing the interpolation table
 * with the directly computed sinc on random data. The first shows that what lies above the
 * output's Nyquist frequency is removed and the rest keeps its level; the second bounds the
 * table's error.
 */
#include "engine/playback/PlaybackTestSupport.h"

#include "engine/playback/PlaybackGraph.h"

namespace engine::test
{

struct ResamplingTest : public PlaybackFixture
{
};

TEST_F (ResamplingTest, AClipPlayedFasterThanItsFileDoesNotAlias)
{
    struct Case
    {
        // The file's frequency times the speed is what should be heard, and the two peaks bound
        // its level.
        double frequency, speed, renderRate;
        float minPeak, maxPeak;
    };

    const Case cases[] = {
        {15000.0, 2.0, 44100.0, 0.0f, 1.0e-3f}, // 30 kHz: above the output's Nyquist, removed, not folded to 14.1 kHz
        {12000.0, 3.0, 44100.0, 0.0f, 1.0e-3f}, {5000.0, 2.0, 44100.0, 0.97f, 1.03f}, // 10 kHz passes
        {1000.0, 1.0, 48000.0, 0.97f, 1.03f},                                         // a plain rate change
        {15000.0, 1.0, 48000.0, 0.97f, 1.03f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.frequency) + " Hz at speed " + juce::String (c.speed) + ", " +
                      juce::String (c.renderRate) + " Hz");
        auto& edit = createEdit();
        auto track = addTrack (edit);
        auto clip =
            addWaveClip (*track, makeSine ("resample-" + juce::String ((int)c.frequency), c.frequency, 2.0), 0.0, 0.5);
        clip->setSpeedRatio (c.speed);
        const auto out = renderOffline (edit, {0.0, 0.5}, c.renderRate);
        // The edges of the clip are left out, where the filter runs over the jump from silence to
        // sound.
        const auto peak = peakBetween (out, c.renderRate, 0.1, 0.4);
        EXPECT_GE (peak, c.minPeak);
        EXPECT_LE (peak, c.maxPeak);
    }
}

} // namespace engine::test

namespace engine::test
{
// The float polyphase taps the clips play through follow the directly computed windowed sinc.
TEST (PolyphaseSincTable, FollowsTheDirectWindowedSincAtEveryStep)
{
    // The fixed seed gives the same noise and positions on each run.
    juce::Random random (7);
    std::vector<float> left (2048), right (2048);

    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = random.nextFloat() * 2.0f - 1.0f;
        right[i] = random.nextFloat() * 2.0f - 1.0f;
    }

    for (const double step : {0.25, 0.5, 44100.0 / 48000.0, 1.0, 48000.0 / 44100.0, 2.0, 3.0, 2.0 * 44100.0 / 48000.0})
    {
        SCOPED_TRACE (step);
        const PolyphaseSincTable table (step);
        const auto halfWidth = SincResampler::getHalfWidth (step);
        float worst = 0.0f;

        for (int n = 0; n < 2000; ++n)
        {
            // x stays between halfWidth and 2047 - halfWidth, so the filter has source frames on
            // both sides and does not read past the arrays.
            const auto x = halfWidth + random.nextDouble() * (double)(left.size() - 2 * (size_t)halfWidth - 1);
            float directLeft = 0.0f, directRight = 0.0f, tableLeft = 0.0f, tableRight = 0.0f;
            SincResampler::interpolate (left.data(), right.data(), x, step, directLeft, directRight);
            table.interpolate (left.data(), right.data(), x, tableLeft, tableRight);
            worst = std::max ({worst, std::abs (tableLeft - directLeft), std::abs (tableRight - directRight)});
        }

        EXPECT_LT (worst, 1.0e-4f); // below -80 dB of full scale
    }

    // Whole source positions land on phase 0 and the last phase's blend meets the next frame's phase 0.
    const PolyphaseSincTable unity (1.0);
    float out = 0.0f, other = 0.0f;
    unity.interpolate (left.data(), right.data(), 100.0, out, other);
    EXPECT_NEAR (out, left[100], 1.0e-6f);
    unity.interpolate (left.data(), right.data(), 100.0 - 1.0e-9, out, other);
    EXPECT_NEAR (out, left[100], 1.0e-5f);
}
} // namespace engine::test
