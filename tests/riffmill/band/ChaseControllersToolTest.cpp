/*
 * Runs the command-line tool as a child process on a project written to a temporary folder and
 * checks its exit code and text; without ZELLBOX_CHASE_CONTROLLERS_PATH the test is not built.
 */
#include "ChaseEdit.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#ifdef ZELLBOX_CHASE_CONTROLLERS_PATH
// The tool prints what a jump sends each instrument track, in track order and send order, and refuses a project
// it cannot load or a time that is no time.
TEST (ChaseControllersTool, PrintsEachTracksMessagesAndRefusesWhatItCannotRead)
{
    // An unused name keeps this run apart from folders left behind when an ASSERT returns before
    // the final delete.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("zellbox-chase-tool", {}, false);
    ASSERT_TRUE (folder.createDirectory());
    const auto project = folder.getChildFile ("chase.zellbox");
    ASSERT_TRUE (project.replaceWithText (controllertest::chaseEditXml));

    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray{ZELLBOX_CHASE_CONTROLLERS_PATH, project.getFullPathName(), "4.5"}));
    // Read before waiting: a tool blocked on a full pipe would never exit.
    const auto output = tool.readAllProcessOutput();
    ASSERT_TRUE (tool.waitForProcessToFinish (30000));
    EXPECT_EQ ((int)tool.getExitCode(), 0) << output;
    // Trimmed, since a trailing newline would add an empty last line.
    EXPECT_EQ (juce::StringArray::fromLines (output.trim()),
               juce::StringArray ({"channels: ch 5 cc123=0 cc7=80", "trimmed: ch 1 cc123=0 cc7=90",
                                   "looped: ch 1 cc123=0 cc11=20", "tempo: ch 1 cc123=0 cc1=0"}));

    struct Case
    {
        juce::String project, seconds, says;
    };

    // Each case spoils one argument only, so the message shows which check refused it.
    for (const auto& c : {Case{folder.getChildFile ("missing.zellbox").getFullPathName(), "1", "cannot read"},
                          Case{project.getFullPathName(), "soon", "is no time in seconds"}})
    {
        SCOPED_TRACE (c.says);
        juce::ChildProcess refused;
        // The shell merges both output streams, and the quotes keep a path with spaces one
        // argument.
        ASSERT_TRUE (refused.start (juce::StringArray{"/bin/sh", "-c",
                                                      "'" + juce::String (ZELLBOX_CHASE_CONTROLLERS_PATH) + "' '" +
                                                          c.project + "' '" + c.seconds + "' 2>&1"}));
        const auto said = refused.readAllProcessOutput();
        ASSERT_TRUE (refused.waitForProcessToFinish (30000));
        EXPECT_NE ((int)refused.getExitCode(), 0);
        // A shell that cannot start the tool also exits non-zero; the prefix shows the tool itself
        // answered.
        EXPECT_TRUE (said.contains ("zellbox-chase-controllers: ") && said.contains (c.says)) << said;
    }

    folder.deleteRecursively();
}
#endif
