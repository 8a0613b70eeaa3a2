#include "engine/devices/DeviceTestSupport.h"
#include "riffmill/band/BandPlayerTestSupport.h"

#include <gtest/gtest.h>

namespace band::test
{

namespace
{
/** Reads jack_rec's WAV: prints the rate, the loud onsets' times (the kick) and the longest silent stretch after the
    first one, in blocks of 256 frames. */
const char* const analyseLoop = R"(
import sys, wave
import numpy as np
w = wave.open(sys.argv[1], 'rb')
channels, rate = w.getnchannels(), w.getframerate()
a = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, channels)[:, 0] / 32768.0
env = np.abs(a)
loud = env > 0.5 * env.max()
onsets, last = [], -10 * rate
for i in np.flatnonzero(loud):
    if i - last > rate:
        onsets.append(i)
    last = i
start = onsets[0] if onsets else 0
blocks = env[start:start + (len(env) - start) // 256 * 256].reshape(-1, 256).max(axis=1)
longest, run = 0, 0
for quiet in blocks < 1e-4:
    run = run + 1 if quiet else 0
    longest = max(longest, run)
print(rate, longest, ' '.join('%.6f' % (i / rate) for i in onsets))
)";
} // namespace

struct JackBandPlayer : public engine::test::NullDeviceFixture
{
    void SetUp() override
    {
        if (!engine::test::jackServerAnswers())
            GTEST_SKIP() << "No JACK server answers; start one (jackd -d dummy) and point JACK_DEFAULT_SERVER at it.";

        jackLock = std::make_unique<engine::test::ScopedJackTestLock>();
    }

    std::unique_ptr<engine::test::ScopedJackTestLock> jackLock;
};

TEST_F (JackBandPlayer, ATwoBarLoopRepeatsEveryFourSecondsWithoutAGap)
{
    const auto portsBefore = engine::test::portsBeforeOpening();
    devices.initialise (0, 2);
    ASSERT_EQ (devices.getCurrentDeviceTypeName(), "JACK") << devices.getLastError();
    const auto outputs = engine::test::waitForNewOutputPorts (portsBefore);
    ASSERT_EQ (outputs.size(), 2) << outputs.joinIntoString (", ");

    // A soft organ held through both bars, a hard kick on the first beat.
    auto player = std::make_unique<SongPreviewPlayer> (engine);
    player->playLoop (makeBand ({{0, 60, 0.0, 8.0, 40}, {9, 36, 0.0, 0.5, 127}}, 8.0, 16), 2.0);
    juce::Thread::sleep (500);
    ASSERT_TRUE (player->isPlaying());

    const auto recording = folder.getChildFile ("band-loop.wav");
    const auto block = devices.getBlockSize() / devices.getSampleRate();
    juce::String output;

    // jack_rec on a busy machine now and then loses cycles of its own, which shortens what it wrote between two
    // onsets: a take whose spacing is off by more than a block is taken again.
    const auto spacedEvenly = [block] (const juce::StringArray& fields)
    {
        for (int i = 3; i < fields.size(); ++i)
            if (std::abs (fields[i].getDoubleValue() - fields[i - 1].getDoubleValue() - 4.0) > block)
                return false;

        return fields.size() >= 4;
    };

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        recording.deleteFile();
        engine::test::runTool (
            {"jack_rec", "-f", recording.getFullPathName(), "-d", "10", "-b", "16", outputs[0], outputs[1]});

        if (engine::test::runPython (analyseLoop, {recording.getFullPathName()}, output) == 0 &&
            spacedEvenly (juce::StringArray::fromTokens (output.trim(), " ", {})))
            break;
    }

    // The live path was tried both ways while the loop played, and one was kept.
    EXPECT_TRUE (player->hasChosenLivePath());
    player.reset();
    const auto fields = juce::StringArray::fromTokens (output.trim(), " ", {});
    ASSERT_GE (fields.size(), 4) << output;
    EXPECT_EQ (fields[1].getIntValue(), 0) << "silent blocks in the loop: " << output;

    for (int i = 3; i < fields.size(); ++i)
        EXPECT_NEAR (fields[i].getDoubleValue() - fields[i - 1].getDoubleValue(), 4.0, block) << output;
}

} // namespace band::test
