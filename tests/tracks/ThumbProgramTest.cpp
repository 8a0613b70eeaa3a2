#ifdef ZELLBOX_THUMB_PATH

#include "WaveformTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct Run
{
    juce::String output;
    juce::uint32 exitCode = 255;
};

Run runThumb (const juce::StringArray& arguments)
{
    juce::StringArray command{ZELLBOX_THUMB_PATH};
    command.addArray (arguments);
    juce::ChildProcess process;
    Run run;

    if (process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        run.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        run.exitCode = process.getExitCode();
    }

    return run;
}
} // namespace

// The first run builds the thumbnail from the audio and writes it; the next loads that file.
TEST (ThumbProgram, BuildsOnceThenLoadsAndRefusesWhatIsNotAudio)
{
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("thumb-program", {});
    ASSERT_TRUE (folder.getChildFile ("data").createDirectory());
    const auto audio = folder.getChildFile ("take.wav");
    ASSERT_TRUE (waveformtest::writeWav (audio, 2, 3.0, waveformtest::loud));

    const auto first = runThumb ({audio.getFullPathName(), folder.getChildFile ("data").getFullPathName()});
    ASSERT_EQ (first.exitCode, 0u) << first.output;
    const auto lines = juce::StringArray::fromLines (first.output.trim());
    ASSERT_EQ (lines.size(), 2) << first.output;
    const juce::File thumb (lines[0]);
    EXPECT_EQ (thumb.getParentDirectory(), folder.getChildFile ("data").getChildFile ("WaveCache"));
    EXPECT_TRUE (thumb.getFileName().startsWith (juce::String (audio.getFullPathName().hashCode64()) + "_" +
                                                 juce::String (audio.getSize()) + "_"));
    EXPECT_GT (thumb.getSize(), 52);
    EXPECT_EQ (lines[1], "built");

    const auto second = runThumb ({audio.getFullPathName(), folder.getChildFile ("data").getFullPathName()});
    EXPECT_EQ (second.exitCode, 0u);
    EXPECT_EQ (second.output.trim(), thumb.getFullPathName() + "\nloaded");

    const auto text = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("not audio"));

    for (const auto& bad : {text, folder.getChildFile ("missing.wav")})
    {
        SCOPED_TRACE (bad.getFileName());
        const auto refused = runThumb ({bad.getFullPathName(), folder.getChildFile ("data").getFullPathName()});
        EXPECT_EQ (refused.exitCode, 1u);
        EXPECT_TRUE (refused.output.startsWith ("zellbox-thumb: cannot read " + bad.getFullPathName()))
            << refused.output;
    }

    EXPECT_EQ (folder.getChildFile ("data").getChildFile ("WaveCache").getNumberOfChildFiles (juce::File::findFiles),
               1);
    folder.deleteRecursively();
}

#endif
