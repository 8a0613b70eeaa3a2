/*
 * Drives the limiter plugin in two ways: by hand, block by block through process, and inside an
 * edit that the engine renders offline. The hand-driven tests take a limiter from makeLimiter, let
 * it change buffers in place, and check peaks, delay and reported reduction. Delayed samples and
 * gain carry over from one block to the next, so the blocks of a signal must pass through the same
 * limiter in order, and each case starts with a new one.
 */
#include "plugins/OwnPluginTestSupport.h"

#include "plugins/LimiterPlugin.h"

namespace zell::test
{

struct LimiterPluginTest : public OwnPluginFixture
{
    /** Feeds a buffer through the limiter in blocks of blockSize, in place; returns each block's reduction. */
    static std::vector<float> run (LimiterPlugin& limiter, juce::AudioBuffer<float>& audio, int blockSize = 512)
    {
        std::vector<float> reductions;

        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            // The last block may be shorter: 44100 samples in blocks of 512 give 86 full blocks
            // and one of 68.
            const auto n = std::min (blockSize, audio.getNumSamples() - start);
            // A view on the channel pointers of audio, not a copy, so the plugin's output lands in
            // audio itself.
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
            process (limiter, block);
            // Read straight after its block, so entry i belongs to the samples from i * blockSize
            // on.
            reductions.push_back (limiter.getGainReductionDb());
        }

        return reductions;
    }

    juce::ReferenceCountedObjectPtr<LimiterPlugin> makeLimiter (float gainDb, float ceilingDb, double rate = 44100.0)
    {
        auto limiter = makePlugin<LimiterPlugin> (createEdit());
        limiter->getGainParameter()->setParameter (gainDb, juce::sendNotification);
        limiter->getCeilingParameter()->setParameter (ceilingDb, juce::sendNotification);
        limiter->initialise ({rate, 512, 0.0});
        return limiter;
    }
};

TEST_F (LimiterPluginTest, NeverExceedsTheCeilingAndDelaysByTheLookAhead)
{
    struct Case
    {
        const char* name;
        float gainDb, ceilingDb;
        int channels;
        std::function<float (int channel, int sample)> signal;
        float expectedPeak;     // the output's peak, at most this
        float peakAtLeast;      // and at least this
        // Exactly 0 also turns on the check that samples pass through unchanged.
        float reductionAtLeast; // the largest block reduction
    };

    // The channel number is added as a phase in radians, so the two channels of a stereo case
    // differ.
    const auto sine = [] (float level, double hz)
    { return [=] (int ch, int i) { return level * (float)std::sin (2.0 * M_PI * hz * i / 44100.0 + ch); }; };
    const auto click = [] (int, int i) { return i == 3000 ? 1.0f : 0.0f; };

    // Peak limits are 10^(dB / 20) rounded up, so -12 dB gives 0.2512. The least reduction sits
    // just under the overshoot: a level of 0.5 is about -6 dB, raised by 24 dB it is +18 dB, 30 dB
    // above a -12 dB ceiling, and at least 29 is asked for.
    const Case cases[] = {
        {"full-scale sine at -1 dB", 0.0f, -1.0f, 2, sine (1.0f, 1000.0), 0.8913f, 0.85f, 0.9f},
        {"click after silence at -6 dB", 0.0f, -6.0f, 2, click, 0.5012f, 0.45f, 5.9f},
        {"a sine raised 24 dB into a -12 dB ceiling", 24.0f, -12.0f, 2, sine (0.5f, 220.0), 0.2512f, 0.24f, 29.0f},
        {"one channel", 0.0f, -3.0f, 1, sine (1.0f, 440.0), 0.7080f, 0.68f, 2.9f},
        {"below the ceiling nothing changes", 0.0f, -1.0f, 2, sine (0.5f, 1000.0), 0.5f, 0.499f, 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto limiter = makeLimiter (c.gainDb, c.ceilingDb);
        const auto lookAhead = limiter->getLookAheadSamples();
        // 5 ms at 44.1 kHz is 220.5 samples, expected as 221.
        EXPECT_EQ (lookAhead, 221);

        const auto input = makeBuffer (c.channels, 44100, c.signal);
        auto output = input;
        const auto reductions = run (*limiter, output);

        float peak = 0.0f;

        for (int ch = 0; ch < c.channels; ++ch)
            peak = std::max (peak, output.getMagnitude (ch, 0, output.getNumSamples()));

        EXPECT_LE (peak, c.expectedPeak + 1.0e-5f);
        EXPECT_GE (peak, c.peakAtLeast);

        const auto largest = *std::max_element (reductions.begin(), reductions.end());
        EXPECT_GE (largest, c.reductionAtLeast);

        if (c.reductionAtLeast == 0.0f)
        {
            EXPECT_EQ (largest, 0.0f);

            // Starts at the first output sample that has an input sample one look-ahead before it.
            for (int i = lookAhead; i < input.getNumSamples(); i += 97)
                EXPECT_FLOAT_EQ (output.getSample (0, i), input.getSample (0, i - lookAhead));
        }

        // Nothing comes out before the look-ahead has passed.
        EXPECT_EQ (output.getMagnitude (0, 0, lookAhead), 0.0f);
    }
}

TEST_F (LimiterPluginTest, AClickLeavesOneLookAheadLaterAtTheCeilingWithTheGainAlreadyDown)
{
    auto limiter = makeLimiter (0.0f, -6.0f);
    auto audio = makeBuffer (2, 4096, [] (int, int i) { return i == 3000 ? 1.0f : 0.0f; });
    const auto reductions = run (*limiter, audio);

    // Input sample 3000 lies in block 5 (2560 to 3071) but leaves at 3000 + 221 = 3221, and 3221 /
    // 512 rounds down to block 6. The reduction is therefore looked up by the output position.
    const auto out = 3000 + limiter->getLookAheadSamples();
    EXPECT_NEAR (audio.getSample (0, out), 0.501f, 0.001f);
    EXPECT_NEAR (reductions[(size_t)out / 512], 6.0f, 0.1f);
    EXPECT_EQ (reductions[0], 0.0f);
}

TEST_F (LimiterPluginTest, AGainChangeRampsAcrossTheNextBlock)
{
    auto limiter = makeLimiter (0.0f, 0.0f);
    auto first = makeBuffer (1, 512, [] (int, int) { return 0.1f; });
    process (*limiter, first);

    limiter->getGainParameter()->setParameter (12.0f, juce::sendNotification);
    auto second = makeBuffer (1, 512, [] (int, int) { return 0.1f; });
    process (*limiter, second);
    auto third = makeBuffer (1, 512, [] (int, int) { return 0.1f; });
    process (*limiter, third);

    // The second block's input gain rose from 1 to 3.98 sample by sample; it comes out one look-ahead later.
    const auto lookAhead = limiter->getLookAheadSamples();
    const auto target = std::pow (10.0f, 12.0f / 20.0f);

    // Output sample k + 221 carries input sample k: k = 0 gives about 0.1006 and k = 290 about
    // 0.2694. 290 is the last input sample that still leaves within this block. The loudest value,
    // 0.398, stays below the 0 dB ceiling, so limiting does not disturb the ramp.
    for (int k : {0, 100, 290, 511 - lookAhead})
        EXPECT_NEAR (second.getSample (0, k + lookAhead), 0.1f * (1.0f + (target - 1.0f) * (k + 1) / 512.0f), 1.0e-5f);

    // This sample carries the third block's input sample 290, which lies after the ramp and has
    // the full gain.
    EXPECT_NEAR (third.getSample (0, 511), 0.1f * target, 1.0e-5f);
}

TEST_F (LimiterPluginTest, AThirdChannelIsSilenced)
{
    auto limiter = makeLimiter (0.0f, -1.0f);
    auto audio = makeBuffer (3, 512, [] (int, int) { return 0.25f; });
    process (*limiter, audio);
    EXPECT_EQ (audio.getMagnitude (2, 0, 512), 0.0f);
    // Sample 511 is past the 221-sample delay, and 0.25 is below the ceiling, so the input value
    // returns unchanged.
    EXPECT_FLOAT_EQ (audio.getSample (0, 511), 0.25f);
    EXPECT_FLOAT_EQ (audio.getSample (1, 511), 0.25f);
}

TEST_F (LimiterPluginTest, LookAheadAndLatencyFollowTheRate)
{
    struct Case
    {
        double rate;
        int lookAhead;
        double latency;
    };

    // The look-ahead is 5 ms held between 8 and 2048 samples: 768000 * 0.005 = 3840 becomes 2048,
    // and 1200 * 0.005 = 6 becomes 8.
    const Case cases[] = {
        {44100.0, 221, 221.0 / 44100.0},
        {48000.0, 240, 0.005},
        {96000.0, 480, 0.005},
        {192000.0, 960, 0.005},
        {768000.0, 2048, 2048.0 / 768000.0},
        {1200.0, 8, 8.0 / 1200.0},
        {1000.0, 221, 221.0 / 1000.0}, // treated as 44.1 kHz, while the engine keeps the rate it was given
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        auto limiter = makeLimiter (0.0f, -1.0f, c.rate);
        EXPECT_EQ (limiter->getLookAheadSamples(), c.lookAhead);
        EXPECT_NEAR (limiter->getLatencySeconds(), c.latency, 1.0e-12);
    }
}

TEST_F (LimiterPluginTest, OfflineRenderComesOutOnTimeAndUnderTheCeiling)
{
    auto& edit = createEdit();
    auto track = addTrack (edit);
    addWaveClip (*track, makeSine ("limiter-sine", 500.0, 1.0), 0.5, 1.0);
    auto limiter = edit.getPluginCache().createNewPlugin (LimiterPlugin::xmlTypeName, {});
    limiter->getAutomatableParameterByID ("ceiling")->setParameter (-6.0f, juce::sendNotification);
    track->pluginList.insertPlugin (limiter, 0);

    const auto rendered = renderOffline (edit, {0.0, 2.0});
    ASSERT_EQ (rendered.getNumSamples(), 88200);

    // Stays -1 if the render is silent, which then fails the onset check. Without compensation the
    // onset would be near 22050 + 221 = 22271.
    int onset = -1;

    for (int i = 0; i < rendered.getNumSamples() && onset < 0; ++i)
        if (std::abs (rendered.getSample (0, i)) > 1.0e-4f)
            onset = i;

    // The engine compensates the look-ahead, so the clip still starts at 0.5 s.
    EXPECT_NEAR (onset, 22050, 2);
    EXPECT_LE (rendered.getMagnitude (0, 0, rendered.getNumSamples()), 0.5012f);
    EXPECT_GE (peakBetween (rendered, 44100.0, 0.7, 1.4), 0.49f);

    auto file = getTempFolder ("renders").getChildFile ("limiter.wav");
    ASSERT_TRUE (writeWav (rendered, file));
    juce::String output;
    // The script joins three bytes, lowest first, into one integer, subtracts 2^24 from values of
    // 2^23 and above to restore the sign, and scales to the range -1 to 1. It prints the frame
    // count, the peak and the first frame above 1e-4 on the left channel, as s[::2] skips the
    // interleaved right samples.
    ASSERT_EQ (engine::test::runPython (
                   "import sys, wave, numpy as np\n"
                   "w = wave.open(sys.argv[1])\n"
                   "a = np.frombuffer(w.readframes(w.getnframes()), dtype=np.uint8).reshape(-1, 3)\n"
                   "s = (a[:,0].astype(np.int32) | (a[:,1].astype(np.int32) << 8) | (a[:,2].astype(np.int32) << 16))\n"
                   "s = np.where(s >= 1 << 23, s - (1 << 24), s) / float(1 << 23)\n"
                   "print(w.getnframes(), round(float(np.abs(s).max()), 4), int(np.argmax(np.abs(s[::2]) > 1e-4)))\n",
                   {file.getFullPathName()}, output),
               0)
        << output;
    const auto fields = juce::StringArray::fromTokens (output.trim(), " ", "");
    EXPECT_EQ (fields[0], "88200");
    EXPECT_LE (fields[1].getFloatValue(), 0.5013f);
    EXPECT_NEAR (fields[2].getIntValue(), 22050, 2);
}

} // namespace zell::test
