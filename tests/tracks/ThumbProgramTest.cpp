/*
 * Runs the thumbnail tool as a child process and checks its exit code, its printed text and the
 * files it leaves behind. The same audio goes through twice with one data folder, so the second
 * run depends on the cache file written by the first. Four inputs that cannot be read follow with
 * that same folder, and the closing count shows that they added nothing to it. It is compiled only
 * when the build defines the tool's path.
 */
#ifdef ZELLBOX_THUMB_PATH

#include "WaveformTestSupport.h"
#include "app/ChildProcessSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
/** A run of the tool that has ended, or exit code -1 and a note when it had to be killed. */
struct Run
{
    juce::String output;
    int exitCode = -1;
};

Run runThumb (const std::vector<std::string>& arguments)
{
    const auto log = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("thumb-program.log");
    const auto run = childtest::runToEnd (ZELLBOX_THUMB_PATH, arguments, log);
    // A run that had to be killed yields -1, which matches neither the 0 nor the 1 expected below,
    // and the prefix explains the failure in the test's message.
    return {run.ending.ended ? run.output : "the tool hung: " + run.output,
            run.ending.ended ? run.ending.exitCode : -1};
}

std::vector<std::string> argumentsFor (const juce::File& audio, const juce::File& dataFolder)
{
    return {audio.getFullPathName().toStdString(), dataFolder.getFullPathName().toStdString()};
}
} // namespace

// The first run builds the thumbnail from the audio and writes it; the next loads that file.
TEST (ThumbProgram, BuildsOnceThenLoadsAndRefusesWhatIsNotAudio)
{
    // A folder name not yet in use keeps a cache left by an aborted run from turning the first
    // "built" into "loaded".
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("thumb-program", {});
    ASSERT_TRUE (folder.getChildFile ("data").createDirectory());
    const auto audio = folder.getChildFile ("take.wav");
    ASSERT_TRUE (waveformtest::writeWav (audio, 2, 3.0, waveformtest::loud));

    const auto first = runThumb (argumentsFor (audio, folder.getChildFile ("data")));
    ASSERT_EQ (first.exitCode, 0) << first.output;
    const auto lines = juce::StringArray::fromLines (first.output.trim());
    ASSERT_EQ (lines.size(), 2) << first.output;
    const juce::File thumb (lines[0]);
    EXPECT_EQ (thumb.getParentDirectory(), folder.getChildFile ("data").getChildFile ("WaveCache"));
    // Only the path's hash and the byte size are pinned down here; what follows the second
    // underscore is left open.
    EXPECT_TRUE (thumb.getFileName().startsWith (juce::String (audio.getFullPathName().hashCode64()) + "_" +
                                                 juce::String (audio.getSize()) + "_"));
    EXPECT_GT (thumb.getSize(), 52);
    EXPECT_EQ (lines[1], "built");

    const auto second = runThumb (argumentsFor (audio, folder.getChildFile ("data")));
    EXPECT_EQ (second.exitCode, 0);
    EXPECT_EQ (second.output.trim(), thumb.getFullPathName() + "\nloaded");

    // The name ends in .wav, so the refusal has to come from the contents.
    const auto text = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("not audio"));

    // Reading a FIFO waits for a writer and a device never ends: both are refused unread.
    const auto fifo = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        juce::File file;
        const char* reason;
    };

    const Case cases[] = {
        {text, "(not a format it knows, or empty)"},
        {folder.getChildFile ("missing.wav"), "(there is no such file)"},
        {fifo, "(it is not a regular file)"},
        {juce::File ("/dev/zero"), "(it is not a regular file)"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        const auto refused = runThumb (argumentsFor (c.file, folder.getChildFile ("data")));
        // Exit code 1 means the tool itself refused; waiting on the FIFO would end in a kill and
        // -1.
        EXPECT_EQ (refused.exitCode, 1) << refused.output;
        EXPECT_TRUE (refused.output.startsWith ("zellbox-thumb: cannot read " + c.file.getFullPathName() +
                                                " as audio " + c.reason))
            << refused.output;
    }

    EXPECT_EQ (folder.getChildFile ("data").getChildFile ("WaveCache").getNumberOfChildFiles (juce::File::findFiles),
               1);
    folder.deleteRecursively();
}

#endif
