#include "engine/recording/RecordingTestSupport.h"
#include "engine/recording/RecordingFileNames.h"

namespace engine::test
{
namespace
{
constexpr double twoPi = 6.283185307179586;

/** Runs /usr/bin/python3 (which has numpy) on a script with arguments and returns what it printed. */
juce::String runPython (const juce::String& script, const juce::StringArray& args)
{
    juce::StringArray command{"/usr/bin/python3", "-c", script};
    command.addArray (args);
    return runTool (command).trim();
}
} // namespace

using RecordingTest = RecordingFixture;

TEST_F (RecordingTest, TakeOfTheNullInputIsA24BitWavWhoseOnsetSitsWhereTheClipSays)
{
    start (96, 160);
    EXPECT_EQ (engine.getDeviceManager().getInputLatencySamples(), 96);
    EXPECT_EQ (engine.getDeviceManager().getOutputLatencySamples(), 160);
    arm ("wavein:0+1", *track);

    edit->getTransport().setPosition (1.0);
    ASSERT_TRUE (edit->getTransport().record().wasOk());
    EXPECT_TRUE (findInput ("wavein:0+1")->isRecording());
    const auto file = findInput ("wavein:0+1")->getRecordingFile (track->itemID);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory(), getSongFolder());
    EXPECT_TRUE (file.getFileName().startsWith ("Vocal ")) << file.getFileName();

    // A 440 Hz tone that starts 0.5 s (and a few samples) into the take, on the device's clock.
    const auto firstSample = device->getSamplePosition();
    const auto onset = firstSample + (juce::int64) (0.5 * rate) + 37;
    device->setInputGenerator (
        [onset] (float* const* channels, int numChannels, int numSamples, juce::int64 position)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const auto n = position + i - onset;
                const auto v = n >= 0 ? 0.5f * (float)std::sin (twoPi * 440.0 * (double)n / rate) : 0.0f;

                for (int ch = 0; ch < numChannels; ++ch)
                    channels[ch][i] = n == 0 ? 0.5f : v; // a non-zero first sample marks the onset exactly
            }
        });

    runBlocks (blocksFor (3.0));
    edit->getTransport().stop();
    EXPECT_FALSE (findInput ("wavein:0+1")->isRecording());
    EXPECT_TRUE (alerts.alerts.isEmpty()) << alerts.alerts.joinIntoString ("\n");

    const auto clips = getWaveClips (*track);
    ASSERT_EQ (clips.size(), 1u);
    auto* clip = clips.front();
    EXPECT_EQ (clip->getName(), file.getFileNameWithoutExtension());
    EXPECT_EQ (edit->resolveSource (clip->getSource()), file);
    EXPECT_DOUBLE_EQ (clip->getPosition().time.start, 1.0);
    EXPECT_NEAR (clip->getPosition().time.getLength(), 3.0, (double)blockSize / rate);
    EXPECT_EQ (edit->getUndoManager().getUndoDescription(), "Record");

    juce::String soxiOut;
    EXPECT_EQ (runTool ({"soxi", "-b", file.getFullPathName()}).trim(), "24");
    EXPECT_EQ (runTool ({"soxi", "-r", file.getFullPathName()}).trim(), "48000");
    EXPECT_EQ (runTool ({"soxi", "-c", file.getFullPathName()}).trim(), "2");
    EXPECT_NEAR (runTool ({"soxi", "-D", file.getFullPathName()}).trim().getDoubleValue(), 3.0, 0.01);

    // numpy finds the onset and the pitch; the onset's edit time must be the one the tone was heard at.
    const auto numbers = juce::StringArray::fromTokens (runPython (R"(
import sys, wave, numpy as np
w = wave.open(sys.argv[1]); n = w.getnframes(); ch = w.getnchannels()
raw = np.frombuffer(w.readframes(n), dtype=np.uint8).reshape(-1, 3)
x = (raw[:, 0].astype(np.int32) | (raw[:, 1].astype(np.int32) << 8) | (raw[:, 2].astype(np.int32) << 16))
x = np.where(x >= 1 << 23, x - (1 << 24), x).reshape(-1, ch)[:, 0] / float(1 << 23)
onset = int(np.argmax(np.abs(x) > 0.01))
seg = x[onset:onset + 48000] * np.hanning(48000)
freq = np.argmax(np.abs(np.fft.rfft(seg, 480000))) * 48000 / 480000.0
print(onset, freq)
)",
                                                                   {file.getFullPathName()}),
                                                        " ", "");
    ASSERT_EQ (numbers.size(), 2) << numbers.joinIntoString (" ");
    const auto foundOnset = numbers[0].getLargeIntValue();
    EXPECT_NEAR (numbers[1].getDoubleValue(), 440.0, 0.5);

    // The tone reached the input at device sample `onset`; what was heard then lies the latencies earlier.
    const auto expectedEditSample = (juce::int64)std::llround (1.0 * rate) + (onset - firstSample) - delay;
    const auto clipOnsetSample =
        (juce::int64)std::llround ((clip->getPosition().time.start - clip->getPosition().offset) * rate) + foundOnset;
    EXPECT_LE (std::abs (clipOnsetSample - expectedEditSample), 1);
}

TEST_F (RecordingTest, LoopRecordingLeavesOneClipWithATakePerPassTheLastCurrent)
{
    // The loop and the latency are whole blocks, so three passes are exactly three loops of input.
    start (128, 128);
    arm ("wavein:0+1", *track);
    device->setInputGenerator (
        [] (float* const* channels, int numChannels, int numSamples, juce::int64)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::fill (channels[ch], 0.25f, numSamples);
        });

    const auto loopSamples = 192 * blockSize;
    auto& transport = edit->getTransport();
    transport.setLoopRange ({1.0, 1.0 + loopSamples / rate});
    transport.setLooping (true);
    transport.setPosition (1.0);
    ASSERT_TRUE (transport.record().wasOk());
    runBlocks (3 * 192 + delay / blockSize);
    transport.stop();

    const auto clips = getWaveClips (*track);
    ASSERT_EQ (clips.size(), 1u);
    auto* clip = clips.front();
    EXPECT_DOUBLE_EQ (clip->getPosition().time.start, 1.0);
    EXPECT_NEAR (clip->getPosition().time.getLength(), loopSamples / rate, 1.0e-9);
    ASSERT_TRUE (clip->hasAnyTakes());
    EXPECT_EQ (clip->getTakeDescriptions().size(), 3);
    EXPECT_EQ (clip->getCurrentTake(), 2);

    const auto takes = clip->state.getChildWithName (IDs::TAKES);
    ASSERT_EQ (takes.getNumChildren(), 3);

    for (const auto& take : takes)
    {
        const auto file = edit->resolveSource (take[IDs::source]);
        SCOPED_TRACE (file.getFullPathName());
        EXPECT_EQ (runTool ({"soxi", "-s", file.getFullPathName()}).trim().getLargeIntValue(), loopSamples);
        EXPECT_NEAR (peakOf (readWav (file)[0]), 0.25f, 1.0e-4f);
    }
}

} // namespace engine::test
