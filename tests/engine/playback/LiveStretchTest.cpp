#include "engine/playback/LivePlaybackFixture.h"
#include "engine/playback/PlaybackGraph.h"

namespace engine::test
{

namespace
{
// numpy: each click's onset, where it (after 0.2 s of quiet) first reaches half its own peak.
const char* const onsetScript = R"(
import sys, numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
rate = float(sys.argv[2])
n = int(0.001 * rate)
env = np.sqrt(np.convolve(x * x, np.ones(n) / n, mode='same'))
onsets, last, quiet, reach = [], -10**9, int(0.2 * rate), int(0.03 * rate)
for i in np.nonzero(env > 0.1 * env.max())[0]:
    if i - last >= quiet and reach <= i < len(env) - reach:
        around = env[max(0, i - reach):i + reach]
        onsets.append((max(0, i - reach) + np.nonzero(around >= 0.5 * around.max())[0][0]) / rate)
    last = i
print(*np.round(onsets, 5))
)";
}

struct LiveStretchTest : public LivePlaybackFixture
{
    /** numpy: the onset times of the clicks in a mono signal. */
    std::vector<double> onsetsOf (const std::vector<float>& samples, const juce::String& name)
    {
        juce::AudioBuffer<float> b (1, (int)samples.size());
        b.copyFrom (0, 0, samples.data(), (int)samples.size());
        juce::String output;
        EXPECT_EQ (runPython (onsetScript, {writeRaw (b, name).getFullPathName(), juce::String (rate)}, output), 0)
            << output;
        std::vector<double> onsets;
        for (auto& t : juce::StringArray::fromTokens (output.trim(), " ", ""))
            onsets.push_back (t.getDoubleValue());
        return onsets;
    }
};

// A 100 BPM click loop following a 120 BPM edit, played live in the device's 256-frame blocks with the graph rebuilt
// now and then (each new graph starts its own stretcher mid-play), keeps its clicks 0.5 s apart as the offline
// render does.
TEST_F (LiveStretchTest, LivePlaybackKeepsTheStretchedBeatsOfTheOfflineRender)
{
    auto& edit = createEdit(); // 120 BPM
    auto file = getTempFolder ("fixtures").getChildFile ("clicks.wav");
    ASSERT_TRUE (runSox ({"-D", "-n", "-r", "48000", "-b", "16", "-c", "1", file.getFullPathName(), "synth", "0.01", "sine",
                          "2000", "vol", "0.5", "pad", "0", "0.59", "repeat", "39"}));
    auto clip = addWaveClip (*addTrack (edit), file, 0.0, 24.0);
    clip->getLoopInfo().setBpm (100.0);
    clip->setTimeStretchMode (TimeStretcher::rubberband);
    clip->setAutoTempo (true);
    constexpr double seconds = 8.0;

    const auto offline = renderOffline (edit, {0.0, seconds}, rate, 512);
    const auto offlineOnsets =
        onsetsOf ({offline.getReadPointer (0), offline.getReadPointer (0) + offline.getNumSamples()}, "offline");

    auto& context = startLive (edit);
    edit.getTransport().play();
    context.primeReaders (0.0, 2000);
    std::vector<float> live;

    for (int b = 0; b < (int)(seconds * rate / blockSize); ++b)
    {
        if (b % 37 == 18)
            context.rebuildGraphNow();

        const auto block = runBlocks (1);
        live.insert (live.end(), block.begin(), block.end());
    }

    const auto liveOnsets = onsetsOf (live, "live");
    ASSERT_GE (liveOnsets.size(), 14u);
    ASSERT_GE (offlineOnsets.size(), liveOnsets.size());

    for (size_t i = 1; i < liveOnsets.size(); ++i)
    {
        // Each click lands on one of the stretcher's hops, within about 6 ms of its time.
        EXPECT_NEAR (liveOnsets[i] - liveOnsets[i - 1], 0.5, 0.008) << "live, before click " << i;
        EXPECT_NEAR (liveOnsets[i], offlineOnsets[i], 0.008) << "click " << i;
    }
}

} // namespace engine::test
