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

/** A 16-bit mono WAV whose header claims the given rate and data size, followed by the samples really there. */
static juce::File writeWavHeader (const juce::File& file, juce::uint32 rate, juce::uint32 claimedDataBytes,
                                  int framesPresent)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int)(36 + claimedDataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1); // PCM
    out.writeShort (1); // mono
    out.writeInt ((int)rate);
    out.writeInt ((int)(rate * 2));
    out.writeShort (2);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt ((int)claimedDataBytes);

    for (int i = 0; i < framesPresent; ++i)
        out.writeShort (8192);

    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

TEST_F (ClipStreamReaderTest, HeadersThatHoldNothingOrLieAreReadSafely)
{
    auto& files = engine.getAudioFileManager();
    const auto folder = getTempFolder ("fixtures");

    struct Case
    {
        const char* name;
        juce::uint32 rate, claimedBytes;
        int framesPresent;
        bool valid;
    };

    const Case cases[] = {
        {"empty", 44100, 0, 0, true},
        {"truncated", 44100, 44100 * 2 * 2, 1000, true},
        {"rate of zero", 0, 2000, 1000, false},
        {"absurd rate", 2000000000u, 40000000u, 1000, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = writeWavHeader (folder.getChildFile (juce::String (c.name).replace (" ", "_") + ".wav"),
                                          c.rate, c.claimedBytes, c.framesPresent);
        EXPECT_EQ (files.getInfo (file).isValid(), c.valid);

        for (const auto synchronous : {true, false})
        {
            ClipStreamReader reader (files, file, synchronous);
            ASSERT_EQ (reader.isValid(), c.valid) << reader.getInfo().sampleRate;

            if (!c.valid)
                continue;

            // Nothing to wait for beyond what is in the file: priming is quick and succeeds.
            ASSERT_TRUE (reader.prime (0, 5000));

            // What is there plays; what the header promised but the file lacks is silence.
            juce::AudioBuffer<float> got (2, 2000);
            read (reader, 0, got);

            if (c.framesPresent > 0)
            {
                EXPECT_NEAR (got.getSample (0, 999), 0.25f, 1e-4f);
                EXPECT_NEAR (got.getSample (1, 999), 0.25f, 1e-4f);
            }

            EXPECT_EQ (got.getMagnitude (0, c.framesPresent, 2000 - c.framesPresent), 0.0f);
        }
    }
}

} // namespace engine::test
