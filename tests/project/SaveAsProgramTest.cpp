/*
 * Runs the save-as command-line tool as a child process on a project with two wave clips, one
 * whose file lies outside the song folder and one whose file does not exist. Two cases must end
 * with exit code 1 and a reason, one must succeed and print the written project followed by a
 * before and after pair for both sources. The files on disk are checked last, once the three runs
 * are over.
 */
#include "project/ProjectManagerTestSupport.h"

#ifdef ZELLBOX_SAVE_AS_PATH
using projecttest::ProjectManagerFixture;

TEST_F (ProjectManagerFixture, SaveAsProgramPrintsEverySourceBeforeAndAfterOrFailsClearly)
{
    makeWav (root.getChildFile ("outside/take.wav"), 440);
    addWaveClip (root.getChildFile ("outside/take.wav").getFullPathName());
    addWaveClip ("gone.wav");
    const auto project = root.getChildFile ("Old/Old.zellbox");
    project.getParentDirectory().createDirectory();
    ASSERT_TRUE (engine::EditFileOperations::saveEdit (edit(), project).wasOk());

    const auto other = root.getChildFile ("Songs/Other/Other.zellbox");
    other.getParentDirectory().createDirectory();
    other.replaceWithText ("another song");

    struct Case
    {
        juce::File project, chosen;
        int exitCode;
        juce::String expected;
    };

    // A chosen Songs/New.zellbox is written as Songs/New/New.zellbox, in a folder of its own name.
    // That is why choosing Songs/Other.zellbox meets the file already at
    // Songs/Other/Other.zellbox.
    const auto written = root.getChildFile ("Songs/New/New.zellbox");
    const Case cases[] = {
        {root.getChildFile ("missing.zellbox"), root.getChildFile ("Songs/x.zellbox"), 1, "there is no such file"},
        {project, root.getChildFile ("Songs/Other.zellbox"), 1, "was not replaced"},
        {project, root.getChildFile ("Songs/New.zellbox"), 0,
         written.getFullPathName() + "\n" + root.getChildFile ("outside/take.wav").getFullPathName() +
             "\ttake.wav\ngone.wav\tgone.wav\n"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        juce::ChildProcess tool;
        ASSERT_TRUE (tool.start (
            juce::StringArray{ZELLBOX_SAVE_AS_PATH, c.project.getFullPathName(), c.chosen.getFullPathName()}));
        // Reading to the end comes before the wait, so the tool cannot stall on a full output
        // pipe.
        const auto output = tool.readAllProcessOutput();
        tool.waitForProcessToFinish (30000);

        EXPECT_EQ ((int)tool.getExitCode(), c.exitCode) << output;

        // A success must match to the last character; a failure need only contain its reason.
        if (c.exitCode == 0)
            EXPECT_EQ (output, c.expected);
        else
            EXPECT_TRUE (output.contains (c.expected)) << output;
    }

    // The printed source is the bare take.wav, while the copy itself lies in the new song's
    // Recordings folder.
    EXPECT_TRUE (
        cmpEqual (root.getChildFile ("Songs/New/Recordings/take.wav"), root.getChildFile ("outside/take.wav")));
    EXPECT_EQ (other.loadFileAsString(), "another song");
}
#endif
