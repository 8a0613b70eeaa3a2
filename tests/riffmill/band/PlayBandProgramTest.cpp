/*
 * Runs the play-band tool as a child process for a table of argument lists and checks the exit
 * code, the printed text and whether a WAV was written. The last row succeeds, and sox then
 * inspects the WAV it left behind. Without ZELLBOX_PLAY_BAND_PATH, the path of the tool, the test
 * is not compiled.
 */
#include "riffmill/band/BandPlayerTestSupport.h"
#include "riffmill/model/SongJson.h"

#include <gtest/gtest.h>

#ifdef ZELLBOX_PLAY_BAND_PATH
namespace band::test
{

namespace
{
// Reads the output to its end before waiting, so the tool cannot stall on a full pipe; the 120 s
// limit counts only from there. Returns -1 when the process did not start and -2 when it did not
// finish in time, neither of which a case expects.
int runTool (const juce::StringArray& command, juce::String& output)
{
    juce::ChildProcess process;

    if (!process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1;

    output = process.readAllProcessOutput();
    return process.waitForProcessToFinish (120000) ? (int)process.getExitCode() : -2;
}
} // namespace

TEST (PlayBandProgram, PlaysASketchIntoAWavOrSaysWhyNot)
{
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("play-band", "", false);
    ASSERT_TRUE (folder.createDirectory());

    const auto song = band::test::fourChordSong();
    const auto sketch = folder.getChildFile ("song.json");
    ASSERT_TRUE (sketch.replaceWithText (juce::JSON::toString (riffmill::songToVar (song))));
    const auto text = folder.getChildFile ("notes.txt");
    ASSERT_TRUE (text.replaceWithText ("not a band"));
    const auto empty = folder.getChildFile ("empty.mid");
    {
        const auto bytes = makeBand ({});
        ASSERT_TRUE (empty.replaceWithData (bytes.getData(), bytes.getSize()));
    }
    const auto out = folder.getChildFile ("band.wav");

    struct Case
    {
        juce::StringArray args;
        int exitCode;
        const char* says;
    };

    // The failing rows come before the one that plays because they share one output path: a WAV
    // left by an earlier row would break the check that a failure leaves none.
    const Case cases[] = {
        {{folder.getChildFile ("missing.mid").getFullPathName(), out.getFullPathName()}, 1, "cannot read"},
        {{text.getFullPathName(), out.getFullPathName()}, 1, "neither a MIDI file nor a song sketch"},
        {{empty.getFullPathName(), out.getFullPathName()}, 1, "holds no band events"},
        {{sketch.getFullPathName(), out.getFullPathName(), "--rate", "12345"}, 1, "cannot use --rate 12345"},
        {{sketch.getFullPathName(), out.getFullPathName(), "--loop", "6"}, 0, "played 6.00 s in"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" ").toStdString());
        juce::StringArray command{ZELLBOX_PLAY_BAND_PATH};
        command.addArray (c.args);
        juce::String said;
        EXPECT_EQ (runTool (command, said), c.exitCode) << said;
        EXPECT_TRUE (said.contains (c.says)) << said;
        EXPECT_EQ (out.existsAsFile(), c.exitCode == 0);
    }

    // sox reads what a user would open: 24-bit stereo at 48 kHz, six seconds, not silent.
    juce::String info, stat;
    runTool ({"soxi", out.getFullPathName()}, info);
    EXPECT_TRUE (info.contains ("Channels       : 2")) << info;
    EXPECT_TRUE (info.contains ("Sample Rate    : 48000")) << info;
    EXPECT_TRUE (info.contains ("Precision      : 24-bit")) << info;
    // Six seconds at 48000 frames a second: 6 * 48000 = 288000.
    EXPECT_TRUE (info.contains ("288000 samples")) << info;
    // sox prints these statistics to standard error, which runTool collects as well.
    runTool ({"sox", out.getFullPathName(), "-n", "stat"}, stat);
    // If the label is missing, the text is empty and reads as 0, so the lower bound fails.
    const auto peak = stat.fromFirstOccurrenceOf ("Maximum amplitude:", false, false).trim().getDoubleValue();
    EXPECT_GT (peak, 0.05) << stat;
    EXPECT_LT (peak, 1.0) << stat;
    folder.deleteRecursively();
}

} // namespace band::test
#endif
