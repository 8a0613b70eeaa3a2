/*
 * Writes WAV files with a known peak, runs normaliseWavFile on them and reads them back to compare
 * gain, peak, bit depth and length. The gain it returns is passed on to mixExportReport, so the
 * wording of the report is tested with real values. Files that need no change, or are not WAV
 * files at all, must come through byte for byte, and no extra file may stay in the folder.
 */
#include "project/ExportRules.h"
#include "project/NormaliseWavFile.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
constexpr double rate = 44100.0;
constexpr int seconds = 2;

/** A folder of the test's own in the test process's home. */
juce::File testFolder()
{
    // Deleting first matters, since the count of files at the end would include leftovers of an
    // aborted run. Both tests use this one folder, so they have to run one after the other.
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("normalise-tests");
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

/** A stereo WAV of a 440 Hz sine whose peak is at peakDb (silence below -200), longer than one copy block. */
bool writeSine (const juce::File& file, double peakDb, int bits)
{
    const auto samples = (int)rate * seconds;
    juce::AudioBuffer<float> buffer (2, samples);
    // From decibels to a linear factor: -12 dB gives about 0.25 and +18 dB about 7.9. The latter
    // lies above full scale and survives only in the 32-bit case, which is written as float.
    const auto peak = peakDb < -200.0 ? 0.0f : (float)std::pow (10.0, peakDb / 20.0);

    for (int i = 0; i < samples; ++i)
    {
        const auto value = peak * (float)std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate);
        buffer.setSample (0, i, value);
        // The right channel is inverted and half as loud, so the left one alone sets the peak.
        buffer.setSample (1, i, -0.5f * value);
    }

    // An exact peak, whatever the sine's phase.
    buffer.setSample (0, samples / 3, peak);

    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, bits, {}, 0));

    if (writer == nullptr)
        return false;

    // From here the writer owns the stream and deletes it, so the unique_ptr must let go. On the
    // early return above it still owns the stream and frees it.
    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, samples);
}

/** The file's peak in dBFS, its bits and its length; -999 when unreadable. */
struct Read
{
    double peakDb = -999.0;
    int bits = 0;
    juce::int64 length = 0;
};

Read readBack (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The true makes the format delete the stream if it can't open it; otherwise the reader owns
    // it.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
        return {};

    juce::Range<float> levels[2];
    reader->readMaxLevels (0, reader->lengthInSamples, levels, 2);
    float peak = 0.0f;

    // Either end of a channel's range can be the louder one, so both count by their absolute
    // value.
    for (const auto& level : levels)
        peak = std::max ({peak, std::abs (level.getStart()), std::abs (level.getEnd())});

    // The logarithm of 0 has no finite value, so silence is given as -998, apart from the -999 of
    // an unreadable file.
    return {peak > 0.0f ? 20.0 * std::log10 (peak) : -998.0, (int)reader->bitsPerSample, reader->lengthInSamples};
}
} // namespace

TEST (NormaliseWavFileTest, BringsThePeakToTheTargetWithinItsClamps)
{
    struct Case
    {
        const char* name;
        double peakDb;
        int bits;
        double expectedGainDb;  // 0: untouched
        double expectedPeakDb;  // after
        const char* reportLine; // of the mix report, empty: none
    };

    // The gain is the target minus the peak, within limits: -12 dB needs 11. At -60 dB the 59
    // needed are cut to 40, which leaves -20; at +18 dB the -19 needed are held at -12, which
    // leaves +6. A peak of -1.05 is near enough to the target to be left alone.
    const Case cases[] = {
        {"mix at -12 dBFS", -12.0, 24, 11.0, -1.0, "\n\nBoosted by 11.0 dB (normalised to -1 dB)."},
        {"already at -1 dB", -1.05, 24, 0.0, -1.05, ""},
        {"silence", -999.0, 16, 0.0, -998.0, ""},
        {"very quiet", -60.0, 24, 40.0, -20.0, "\n\nBoosted by 40.0 dB (normalised to -1 dB)."},
        {"float at +18 dBFS", 18.0, 32, -12.0, 6.0, "\n\nTrimmed by 12.0 dB to avoid clipping (normalised to -1 dB)."},
        {"16-bit at -6 dBFS", -6.0, 16, 5.0, -1.0, "\n\nBoosted by 5.0 dB (normalised to -1 dB)."},
    };

    const auto folder = testFolder();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each name gives a file of its own, such as "mix-at--12-dBFS.wav", which the count of
        // files after the loop relies on.
        const auto file = folder.getChildFile (juce::String (c.name).replaceCharacter (' ', '-') + ".wav");
        ASSERT_TRUE (writeSine (file, c.peakDb, c.bits));
        juce::MemoryBlock before;
        ASSERT_TRUE (file.loadFileAsData (before));

        const auto gain = zell::normaliseWavFile (file, -1.0);
        EXPECT_NEAR (gain, c.expectedGainDb, 0.05);

        const auto after = readBack (file);
        EXPECT_NEAR (after.peakDb, c.expectedPeakDb, 0.1);
        EXPECT_EQ (after.bits, c.bits);
        EXPECT_EQ (after.length, (juce::int64)rate * seconds);

        // A gain of 0.05 dB could slip through the tolerances above, so only comparing the bytes
        // proves that the file was not rewritten.
        if (c.expectedGainDb == 0.0)
        {
            juce::MemoryBlock now;
            ASSERT_TRUE (file.loadFileAsData (now));
            EXPECT_TRUE (now == before) << "an untouched file keeps every byte";
        }

        const auto report = zell::mixExportReport (true, file, true, gain, 2.0).text;
        EXPECT_EQ (report, "Mix exported to:\n" + file.getFullPathName() + c.reportLine);
    }

    // Nothing but the files themselves: no temporary is left behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
               (int)std::size (cases));
    // Counts hidden files too, which the check before it leaves out.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), (int)std::size (cases));
    folder.deleteRecursively();
}

// The content decides, not the name: a text file called .wav gives a gain of 0 and keeps its text.
// A missing file gives 0 as well and must not be created by the attempt.
TEST (NormaliseWavFileTest, AnythingButAWavIsLeftAsItWas)
{
    const auto folder = testFolder();
    const auto text = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("not audio at all"));
    EXPECT_EQ (zell::normaliseWavFile (text, -1.0), 0.0);
    EXPECT_EQ (text.loadFileAsString(), "not audio at all");
    EXPECT_EQ (zell::normaliseWavFile (folder.getChildFile ("missing.wav"), -1.0), 0.0);
    EXPECT_FALSE (folder.getChildFile ("missing.wav").exists());
    folder.deleteRecursively();
}
