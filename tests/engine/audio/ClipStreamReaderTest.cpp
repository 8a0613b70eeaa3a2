#include "engine/audio/AudioFileManager.h"
#include "engine/audio/ClipStreamReader.h"
#include "engine/playback/PlaybackTestSupport.h"

namespace engine::test
{

struct ClipStreamReaderTest : public PlaybackFixture
{
    /** A 40 s mono sweep at 8 kHz: longer than a live reader's pool, and every position distinct. */
    juce::File makeSweep()
    {
        auto file = getTempFolder ("fixtures").getChildFile ("sweep.wav");
        EXPECT_TRUE (runSox (
            {"-n", "-r", "8000", "-b", "16", "-c", "1", file.getFullPathName(), "synth", "40", "sine", "100-3000"}));
        return file;
    }

    static bool read (ClipStreamReader& reader, juce::int64 start, juce::AudioBuffer<float>& dest)
    {
        float* channels[2]{dest.getWritePointer (0), dest.getWritePointer (1)};
        return reader.readFrames (start, dest.getNumSamples(), channels);
    }
};

TEST_F (ClipStreamReaderTest, LiveReaderServesLoadedBlocksAndMissesWithSilence)
{
    auto& files = engine.getAudioFileManager();
    const auto file = makeSweep();
    ClipStreamReader sync (files, file, true), live (files, file, false);
    ASSERT_TRUE (sync.isValid());
    EXPECT_EQ (sync.getInfo().lengthInSamples, 320000);

    juce::AudioBuffer<float> expected (2, 1000), got (2, 1000);
    const juce::int64 far = 35 * 8000; // outside the blocks loaded around the start

    // The synchronous reader decodes on the spot, a mono file into both channels, silence outside the file.
    ASSERT_TRUE (read (sync, far, expected));
    EXPECT_GT (expected.getMagnitude (0, 0, 1000), 0.5f);
    EXPECT_EQ (expected.getSample (0, 123), expected.getSample (1, 123));
    ASSERT_TRUE (read (sync, -500, got));
    EXPECT_EQ (got.getMagnitude (0, 0, 500), 0.0f);
    EXPECT_GT (got.getMagnitude (0, 500, 500), 0.0f);

    // The live reader has only what its thread loaded: a miss is silence and one underrun.
    ASSERT_TRUE (live.prime (0, 2000));
    got.clear();
    EXPECT_FALSE (read (live, far, got));
    EXPECT_EQ (got.getMagnitude (0, 0, 1000), 0.0f);
    EXPECT_EQ (live.getNumUnderruns(), 1);

    ASSERT_TRUE (live.prime (far, 2000));
    ASSERT_TRUE (read (live, far, got));

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (got.getSample (ch, i), expected.getSample (ch, i)) << ch << ", " << i;

    EXPECT_EQ (live.getNumUnderruns(), 1);
}

TEST_F (ClipStreamReaderTest, UnreadableFilesGiveInvalidReadersAndNoHeader)
{
    auto& files = engine.getAudioFileManager();
    auto junk = getTempFolder ("fixtures").getChildFile ("junk.wav");
    junk.replaceWithText ("not audio");

    for (const auto& file : {junk, junk.getSiblingFile ("missing.wav")})
    {
        SCOPED_TRACE (file.getFileName());
        EXPECT_FALSE (ClipStreamReader (files, file, false).isValid());
        EXPECT_FALSE (files.getInfo (file).isValid());
        EXPECT_FALSE (AudioFile (engine, file).isValid());
    }

    const auto sine = makeSine ("header", 440.0, 0.5, 22050);
    const auto info = AudioFile (engine, sine).getInfo();
    EXPECT_EQ (info.sampleRate, 22050.0);
    EXPECT_EQ (info.numChannels, 1);
    EXPECT_NEAR (AudioFile (engine, sine).getLength(), 0.5, 1.0e-6);
}

} // namespace engine::test
