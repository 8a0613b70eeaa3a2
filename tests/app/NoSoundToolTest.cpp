#include "../engine/EngineTestSupport.h"

// zellbox-nosound, the no-sound check from the command line, on a song with a muted track and the master at -45 dB.
#if defined(ZELLBOX_NOSOUND_PATH)
namespace
{
/** The tool's standard output (what the devices' scan says on standard error is left out) and its exit code. */
int runTool (const juce::StringArray& arguments, juce::StringArray& lines)
{
    juce::String command = "exec '" + juce::String (ZELLBOX_NOSOUND_PATH) + "'";

    for (const auto& argument : arguments)
        command << " '" << argument << "'";

    juce::String output;
    const auto code = engine::test::runProgram ({"/bin/sh", "-c", command + " 2>/dev/null"}, output);
    lines = juce::StringArray::fromLines (output.trimEnd());
    return code;
}
} // namespace

TEST (NoSoundTool, PrintsTheFindingsAndTheTitleLineAndRefusesAnUnreadableProject)
{
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("nosound", {});
    ASSERT_TRUE (folder.createDirectory());
    const auto song = folder.getChildFile ("quiet.zellbox");
    ASSERT_TRUE (song.replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDIT appVersion=\"0.1.0\"><MASTERVOLUME><PLUGIN type=\"volume\" "
        "volume=\"" +
        juce::String (std::exp (-51.0 / 20.0), 7) +
        "\"/></MASTERVOLUME><TRACK id=\"1001\" name=\"Guitar\" mute=\"1\"><AUDIOCLIP id=\"1002\" name=\"Sine\" "
        "source=\"sine.wav\" start=\"0.0\" length=\"3.0\"/></TRACK></EDIT>\n"));

    juce::StringArray lines;
    ASSERT_EQ (runTool ({song.getFullPathName()}, lines), 0) << lines.joinIntoString ("\n");
    EXPECT_EQ (lines.joinIntoString ("\n"), "0\tNo audio device is open\tAudio & input settings...\n"
                                            "0\tThe master volume is turned down\tSet the master to 0 dB\n"
                                            "1\tMuted tracks\tUnmute them\n"
                                            "2\tNo MIDI keyboard found\t\n"
                                            "2 problems, 1 to check - top of the list first.");

    ASSERT_EQ (runTool ({song.getFullPathName(), "--null-device"}, lines), 0) << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[0], "0\tThe master volume is turned down\tSet the master to 0 dB");
    EXPECT_TRUE (lines.contains ("2\tPlaying through Null Device\t")) << lines.joinIntoString ("\n");
    EXPECT_EQ (lines[lines.size() - 1], "1 problem, 1 to check - top of the list first.");

    const auto broken = folder.getChildFile ("broken.zellbox");
    ASSERT_TRUE (broken.replaceWithText ("not a project"));
    EXPECT_NE (runTool ({broken.getFullPathName()}, lines), 0);
    EXPECT_NE (runTool ({folder.getChildFile ("missing.zellbox").getFullPathName()}, lines), 0);
    EXPECT_TRUE (lines.isEmpty()) << "nothing on the standard output";
    folder.deleteRecursively();
}
#endif
