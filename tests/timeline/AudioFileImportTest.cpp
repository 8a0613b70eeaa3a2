#include "../engine/EngineTestSupport.h"

#include "timeline/AudioFileImport.h"


// Outside audio becomes a copy the song owns, and a clip of it that follows the tempo when it was made at another.
namespace
{
struct AudioFileImportTest : public engine::test::EngineFixture
{
    AudioFileImportTest()
    {
        folder = getTempFolder ("audio-import").getNonexistentChildFile ("run", {}, false);
        folder.createDirectory();
    }

    ~AudioFileImportTest() override { folder.deleteRecursively(); }

    /** Two seconds of a quiet tone at 48 kHz, mono. */
    juce::File wave (const juce::File& file, float level = 0.1f)
    {
        file.getParentDirectory().createDirectory();
        juce::AudioBuffer<float> buffer (1, 96000);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, level * std::sin (i * 0.05f));

        juce::WavAudioFormat format;
        auto writer = std::unique_ptr<juce::AudioFormatWriter> (
            format.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }

    juce::File folder;
};
} // namespace

TEST_F (AudioFileImportTest, AnOutsideFileIsCopiedOnceAndANameTakenByAnotherFileGetsANumber)
{
    const auto song = folder.getChildFile ("Song");
    const auto outside = wave (folder.getChildFile ("Outside/Take.wav"));

    const auto copy = zell::importAudioIntoSongFolder (song, outside);
    EXPECT_EQ (copy, song.getChildFile ("ImportedAudio/Take.wav"));
    EXPECT_TRUE (copy.existsAsFile());

    // The same file again is the copy already there; the copy itself is used as it is.
    EXPECT_EQ (zell::importAudioIntoSongFolder (song, outside), copy);
    EXPECT_EQ (zell::importAudioIntoSongFolder (song, copy), copy);

    // Another file of that name goes beside it, numbered as the framework numbers a free name.
    const auto other = wave (folder.getChildFile ("Elsewhere/Take.wav"), 0.5f);
    other.setLastModificationTime (outside.getLastModificationTime() - juce::RelativeTime::minutes (5));
    const auto second = zell::importAudioIntoSongFolder (song, other);
    EXPECT_EQ (second.getFullPathName(), song.getChildFile ("ImportedAudio/Take(2).wav").getFullPathName());
    EXPECT_TRUE (second.existsAsFile());

    // Another take of the same length and time is still another take: it is copied, not taken for the first.
    const auto twin = wave (folder.getChildFile ("Twin/Take.wav"), 0.3f);
    twin.setLastModificationTime (copy.getLastModificationTime());
    ASSERT_EQ (twin.getSize(), copy.getSize());
    const auto third = zell::importAudioIntoSongFolder (song, twin);
    EXPECT_EQ (third.getFullPathName(), song.getChildFile ("ImportedAudio/Take(3).wav").getFullPathName());
    EXPECT_TRUE (third.hasIdenticalContentTo (twin));
}

TEST_F (AudioFileImportTest, AClipOfARecordingAtAnotherTempoFollowsTheTempo)
{
    auto& edit = createEdit();
    edit.tempoSequence.getTempo (0)->setBpm (120.0);
    auto track = edit.insertNewAudioTrack ({});
    const auto file = wave (folder.getChildFile ("take.wav"));

    // The project's tempo: the file as it is, from half a second into it.
    auto same = zell::insertAudioClipAt (*track, file, "Same", 1.0, 0.5, 120.0);
    ASSERT_NE (same, nullptr);
    EXPECT_NEAR (same->getPosition().getStart(), 1.0, 1.0e-9);
    EXPECT_NEAR (same->getPosition().getEnd(), 2.5, 1.0e-9);
    EXPECT_NEAR (same->getPosition().offset, 0.5, 1.0e-9);
    EXPECT_FALSE (same->getAutoTempo());

    // Made at 60 BPM: twice as fast here, following the tempo.
    auto slower = zell::insertAudioClipAt (*track, file, "Slower", 4.0, 0.0, 60.0);
    ASSERT_NE (slower, nullptr);
    EXPECT_NEAR (slower->getPosition().getEnd(), 5.0, 1.0e-9);
    EXPECT_TRUE (slower->getAutoTempo());
    EXPECT_DOUBLE_EQ (slower->getLoopInfo().getBpm(), 60.0);

    // A file the engine cannot read makes no clip.
    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("not audio");
    EXPECT_EQ (zell::insertAudioClipAt (*track, text, "Text", 0.0, 0.0, 0.0), nullptr);
}
