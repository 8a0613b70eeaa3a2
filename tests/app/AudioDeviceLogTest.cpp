/*
 * Checks the audio device log through the file it leaves on disk: the form of an entry, and what
 * becomes of the file once it has grown large. Both tests write with writeAudioDeviceLog into a
 * log in a fresh temporary folder and read the file back. The large-file test also hands a copy of
 * the old log and the new one to a Python script for comparison.
 */
#include "app/AudioDeviceLog.h"

#include "ChildProcessSupport.h"

#include <gtest/gtest.h>

namespace
{
struct AudioDeviceLogTest : public ::testing::Test
{
    AudioDeviceLogTest()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("zellbox-device-log", {}, false))
    {
        folder.createDirectory();
    }

    ~AudioDeviceLogTest() override { folder.deleteRecursively(); }

    // Must stay declared before log: members are initialised in this order, and log's path is
    // built from folder.
    juce::File folder;
    juce::File log = folder.getChildFile ("AudioDeviceLog.txt");
};
} // namespace

TEST_F (AudioDeviceLogTest, EntriesAreTimedCrLfLines)
{
    zell::writeAudioDeviceLog (log, "Follow: output A -> B");
    zell::writeAudioDeviceLog (log, "Watchdog: gave up and closed the output");
    const auto text = log.loadFileAsString();
    EXPECT_TRUE (childtest::hasOnlyCrLfLineEnds (text));

    // The last line end is trimmed first, or the split would add an empty third line.
    const auto lines = juce::StringArray::fromLines (text.trimEnd());
    ASSERT_EQ (lines.size(), 2);
    EXPECT_TRUE (lines[0].startsWithChar ('[') && lines[0].endsWith ("] Follow: output A -> B")) << lines[0];
    // The framework's date and 12-hour time with seconds, as "27 Dec 2026 9:01:02am".
    const auto time = lines[1].fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false);
    EXPECT_TRUE (time.endsWith ("am") || time.endsWith ("pm")) << time;
    // The four tokens are day, month, year, and the time with am or pm attached.
    EXPECT_EQ (juce::StringArray::fromTokens (time, " ", "").size(), 4) << time;
}

// A large log loses its older half at a line break; python reads the result as an outside reader would.
TEST_F (AudioDeviceLogTest, ALargeLogKeepsTheLinesAfterItsMiddle)
{
    juce::String text;

    for (int i = 0; text.length() < 150000; ++i)
        text << "[1 Jan 2026 1:00:00am] entry " << i << " " << juce::String::repeatedString ("x", i % 57) << "\r\n";

    // Cuts to 149998 characters and adds the two of a line end. The text is ASCII, so the file has
    // exactly 150000 bytes and ends in CR LF.
    text = text.substring (0, 150000 - 2) + "\r\n";
    ASSERT_TRUE (log.replaceWithText (text));
    // Copied before the write, because the log itself is about to lose its older half.
    const auto original = folder.getChildFile ("original.txt");
    ASSERT_TRUE (log.copyFileTo (original));
    ASSERT_EQ (log.getSize(), 150000);

    zell::writeAudioDeviceLog (log, "after the cut");

    // The kept part begins after the first line feed at or past position 75000 of the old text.
    // The files are read as bytes, so Python does not translate the line ends under test.
    const auto script = R"(
import re, sys
old = open(sys.argv[1], 'rb').read().decode('utf-8')
new = open(sys.argv[2], 'rb').read().decode('utf-8')
kept = old[old.index('\n', len(old) // 2) + 1:]
assert new.startswith(kept), 'the kept text differs'
assert re.fullmatch(r'\[[^\]]+\] after the cut\r\n', new[len(kept):]), repr(new[len(kept):])
assert '\n' not in new.replace('\r\n', ''), 'a bare line feed'
print('ok', len(new))
)";
    juce::ChildProcess python;
    const auto interpreter = juce::SystemStats::getEnvironmentVariable ("ZELLBOX_TEST_PYTHON", "/usr/bin/python3");
    ASSERT_TRUE (
        python.start (juce::StringArray{interpreter, "-c", script, original.getFullPathName(), log.getFullPathName()}));
    // A failed assert prints a traceback instead of "ok", and that becomes the failure message.
    const auto output = python.readAllProcessOutput();
    EXPECT_TRUE (output.startsWith ("ok ")) << output;
    // Less than 75000 bytes are kept, which leaves ample room for the new entry.
    EXPECT_LT (log.getSize(), 76000);

    // Below the limit nothing is cut; a large log without a line break past its middle starts over.
    const auto sizeBefore = log.getSize();
    zell::writeAudioDeviceLog (log, "kept");
    EXPECT_GT (log.getSize(), sizeBefore);

    // The one line break comes after five characters, far before the middle of these 120007 bytes,
    // so there is no place to cut.
    ASSERT_TRUE (log.replaceWithText ("entry\r\n" + juce::String::repeatedString ("y", 120000)));
    zell::writeAudioDeviceLog (log, "fresh");
    EXPECT_TRUE (log.loadFileAsString().endsWith ("] fresh\r\n"));
    EXPECT_TRUE (log.loadFileAsString().startsWithChar ('['));
}
