#include "engine/playback/PlaybackTestSupport.h"

namespace engine::test
{

struct ResamplingTest : public PlaybackFixture
{
};

TEST_F (ResamplingTest, AClipPlayedFasterThanItsFileDoesNotAlias)
{
    struct Case
    {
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
        const auto peak = peakBetween (out, c.renderRate, 0.1, 0.4);
        EXPECT_GE (peak, c.minPeak);
        EXPECT_LE (peak, c.maxPeak);
    }
}

} // namespace engine::test
