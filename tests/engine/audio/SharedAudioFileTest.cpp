/*
 * Compares what a shared file hands back with something known independently: JUCE's own WAV reader
 * for sound written by sox, and plain silence for a file that shrinks while it is open. The first
 * test puts each encoding through the engine's file manager and through a fresh decoder over the
 * same frame ranges, then matches them sample by sample. The second depends on its order: it opens
 * the file before cutting it, so the reader starts from the full length.
 */
#include "engine/audio/AudioFileManager.h"
#include "engine/audio/SharedAudioFile.h"
#include "engine/playback/PlaybackTestSupport.h"

namespace engine::test
{

using SharedAudioFileTest = PlaybackFixture;

// Plain PCM files are read past the format's decoder; every file must give the decoder's floats, bit for bit.
TEST_F (SharedAudioFileTest, EveryWavFileReadsAsTheDecoderReadsIt)
{
    struct Case
    {
        const char* name;
        juce::StringArray encoding;
        int channels;
        // Says whether findPcmLayout must accept the file. The 32-bit and 8-bit encodings are
        // turned down, yet have to give the decoder's samples all the same.
        bool readDirectly;
    };

    const Case cases[] = {
        {"24-bit stereo", {"-b", "24"}, 2, true},
        {"24-bit mono", {"-b", "24"}, 1, true},
        {"16-bit stereo", {"-b", "16"}, 2, true},
        {"16-bit mono", {"-b", "16"}, 1, true},
        {"32-bit float", {"-b", "32", "-e", "floating-point"}, 2, false},
        {"8-bit", {"-b", "8"}, 2, false},
        {"32-bit integer", {"-b", "32", "-e", "signed-integer"}, 2, false},
    };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto folder = getTempFolder ("wavs");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (juce::String (c.name).replaceCharacter (' ', '-') + ".wav");
        juce::StringArray args{"-n", "-r", "44100", "-c", juce::String (c.channels)};
        args.addArray (c.encoding);
        args.addArray ({file.getFullPathName(), "synth", "3", "sine", "100-9000", "sine", "333", "gain", "-1"});
        ASSERT_TRUE (runSox (args));

        auto shared = engine.getAudioFileManager().getSharedFile (file);
        ASSERT_NE (shared, nullptr);
        const auto& info = shared->getInfo();

        juce::FileInputStream header (file);
        EXPECT_EQ (SharedAudioFile::findPcmLayout (header, info).isValid(), c.readDirectly);

        std::unique_ptr<juce::AudioFormatReader> decoder (formats.createReaderFor (file));
        ASSERT_NE (decoder, nullptr);

        // A run from before the start, one in the middle and one over the end.
        for (const auto start : {(juce::int64)-300, info.lengthInSamples / 2 + 7, info.lengthInSamples - 1000})
        {
            // Three seconds at 44100 Hz make 132300 frames, so the runs start at -300, 66157 and
            // 131300. The middle run also passes the end, by 3857 frames, and the last holds just
            // 1000 frames from the file.
            constexpr int count = 70000;
            juce::AudioBuffer<float> ours (2, count), theirs (2, count);
            // For a mono file the decoder gets one channel to fill, so the cleared second channel
            // is the silence expected there. Our buffer is not cleared, so the shared read has to
            // write the frames outside the file as well.
            theirs.clear();
            ASSERT_TRUE (shared->read (ours.getArrayOfWritePointers(), 2, start, count));
            decoder->read (theirs.getArrayOfWritePointers(), c.channels, start, count);
            ASSERT_GT (ours.getMagnitude (0, 0, count), 0.5f);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < count; ++i)
                    ASSERT_EQ (ours.getSample (ch, i), theirs.getSample (ch, i))
                        << "from " << start << ", channel " << ch << ", frame " << i;
        }
    }
}

TEST_F (SharedAudioFileTest, AFileCutShortAfterOpeningReadsAsSilenceWhereItsSamplesAreGone)
{
    const auto file = getTempFolder ("wavs").getChildFile ("cut.wav");
    ASSERT_TRUE (runSox ({"-n", "-r", "8000", "-c", "2", "-b", "24", file.getFullPathName(), "synth", "2", "sine",
                          "440"}));

    auto shared = engine.getAudioFileManager().getSharedFile (file);
    ASSERT_NE (shared, nullptr);
    // A frame takes 6 bytes, two channels of 3, so 2 s hold 96000 bytes of samples and what
    // remains is header. The new size keeps 48000 of them, the first 8000 frames.
    const auto headerBytes = file.getSize() - 2 * 8000 * 6;
    ASSERT_EQ (truncate (file.getFullPathName().toRawUTF8(), headerBytes + 8000 * 6), 0);

    juce::AudioBuffer<float> got (2, 16000);
    EXPECT_TRUE (shared->read (got.getArrayOfWritePointers(), 2, 0, 16000));
    EXPECT_GT (got.getMagnitude (0, 0, 8000), 0.5f);
    EXPECT_EQ (got.getMagnitude (0, 8000, 8000), 0.0f);
}

} // namespace engine::test
