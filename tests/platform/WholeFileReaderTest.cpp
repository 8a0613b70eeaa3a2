#include "engine/model/EditFileOperations.h"
#include "platform/WholeFileReader.h"
#include "riffmill/model/SketchFiles.h"

#include "TestWatchdog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
struct OutsideFiles : ::testing::Test
{
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("zellbox-outside", {}, false);
        ASSERT_TRUE (folder.createDirectory());
        fifo = folder.getChildFile ("pipe.zellbox");
        ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
        zeroLink = folder.getChildFile ("zero.json");
        ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zeroLink, true));
    }

    void TearDown() override { folder.deleteRecursively(); }

    /** What each kind of outside file is, and the words its message must hold. */
    struct Case
    {
        const char* name;
        juce::File file;
        const char* expected;
    };

    std::vector<Case> cases() const
    {
        return {{"FIFO", fifo, "it is a pipe, not a regular file"},
                {"/dev/zero", juce::File ("/dev/zero"), "it is a device, not a regular file"},
                {"link to /dev/zero", zeroLink, "it is a device, not a regular file"},
                {"folder", folder, "it is a folder, not a regular file"},
                {"missing", folder.getChildFile ("missing.json"), "there is no such file"}};
    }

    juce::File folder, fifo, zeroLink;
};
} // namespace

TEST_F (OutsideFiles, OnlyARegularFileWithinItsCapIsRead)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        const TestWatchdog watchdog (c.name, std::chrono::seconds (10));
        juce::MemoryBlock bytes;
        const auto result = zell::platform::readWholeFile (c.file, 1 << 20, bytes);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.expected)) << result.getErrorMessage();
        EXPECT_EQ (bytes.getSize(), 0u);
    }

    // A regular file, through a link too, up to the cap and not a byte over.
    const auto file = folder.getChildFile ("song.json");
    const auto link = folder.getChildFile ("song-link.json");
    ASSERT_TRUE (file.replaceWithText ("0123456789"));
    ASSERT_TRUE (file.createSymbolicLink (link, true));

    juce::MemoryBlock bytes;
    EXPECT_TRUE (zell::platform::readWholeFile (link, 10, bytes).wasOk());
    EXPECT_EQ (bytes.toString(), "0123456789");

    const auto tooLarge = zell::platform::readWholeFile (file, 9, bytes);
    EXPECT_TRUE (tooLarge.failed());
    EXPECT_EQ (tooLarge.getErrorMessage(), "it is 10 bytes, more than the 9 bytes read from such a file");
}

TEST_F (OutsideFiles, APipeOrDeviceAsProjectOrSketchGivesAMessageAtOnce)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        const TestWatchdog watchdog (c.name, std::chrono::seconds (10));

        juce::String error;
        EXPECT_FALSE (engine::EditFileOperations::loadEditState (c.file, error).isValid());
        EXPECT_TRUE (error.contains (c.expected)) << error;

        error = {};
        EXPECT_FALSE (riffmill::readSketchFile (c.file, &error).has_value());
        EXPECT_TRUE (error.contains (c.expected)) << error;
        EXPECT_FALSE (riffmill::sketchFileHasSections (c.file));
    }
}

#if defined(ZELLBOX_RENDER_SONG_PATH) && defined(ZELLBOX_RENDER_EDIT_PATH)
TEST_F (OutsideFiles, BothRenderProgramsRefuseAPipeOrDeviceAtOnce)
{
    for (const auto& c : cases())
    {
        for (const auto* program : {ZELLBOX_RENDER_SONG_PATH, ZELLBOX_RENDER_EDIT_PATH})
        {
            SCOPED_TRACE (juce::String (c.name) + " " + program);
            const TestWatchdog watchdog (program, std::chrono::seconds (20));
            juce::ChildProcess process;
            ASSERT_TRUE (process.start (
                juce::StringArray{program, c.file.getFullPathName(), folder.getChildFile ("out").getFullPathName()},
                juce::ChildProcess::wantStdErr | juce::ChildProcess::wantStdOut));
            const auto output = process.readAllProcessOutput();
            ASSERT_TRUE (process.waitForProcessToFinish (10000)) << "the program did not end";
            EXPECT_EQ (process.getExitCode(), 1u);
            EXPECT_TRUE (output.contains (c.expected)) << output;
            EXPECT_FALSE (folder.getChildFile ("out").exists());
        }
    }
}
#endif
