/*
 * Checks the start-up log from the format of one line up to a run of the real program. The
 * formatter and the clock are called directly, while the tests of the written file run child
 * processes and read StartupLog.txt in the data folder afterwards. Those tests share that one
 * file: one deletes it first, the other notes its size and reads only what is added.
 */
#include "app/DataFolder.h"
#include "app/StartupLog.h"

#include "ChildProcessSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

namespace
{
// Set during static initialisation, before main() runs the tests, so it marks a moment shortly
// after the process start.
const auto loadedAt = std::chrono::steady_clock::now();
}

TEST (StartupLogLine, SixSignificantDigitsPaddedToSeven)
{
    struct Case
    {
        double milliseconds;
        const char* expected;
    };

    // 999.9999 rounds to 1000.00 at six digits and prints as 1000 without its trailing zeros.
    // 1234567.8 needs an exponent, and its 11 characters pass the width of seven, so it gets no
    // padding.
    const Case cases[] = {
        {12.345, " 12.345 ms  initialise\n"},   {1234567.8, "1.23457e+06 ms  initialise\n"},
        {0.5, "    0.5 ms  initialise\n"},      {1000.0, "   1000 ms  initialise\n"},
        {123456.7, " 123457 ms  initialise\n"}, {999.9999, "   1000 ms  initialise\n"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.milliseconds);
        EXPECT_EQ (zell::formatStartupLogLine (c.milliseconds, "initialise"), c.expected);
    }
}

TEST (StartupLogClock, CountsFromTheProcessStart)
{
    // Read before the steady clock below, so it can fall slightly short of sinceLoad; the 1 ms of
    // slack covers that.
    const auto first = zell::millisecondsSinceProcessStart();
    const auto sinceLoad =
        std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - loadedAt).count();
    const auto second = zell::millisecondsSinceProcessStart();

    // The process began before this file's statics were made, and not long before.
    EXPECT_GE (first, sinceLoad - 1.0);
    EXPECT_LT (first, sinceLoad + 30000.0);
    EXPECT_GE (second, first);
}

// The switch is read once per process, so each setting gets a process of its own.
TEST (StartupLog, WritesTimedStepsOnlyWhenTheVariableIsSet)
{
    const auto log = zell::dataFolder().getChildFile ("StartupLog.txt");
    log.deleteFile();

    auto runChild = [] (const char* value)
    {
        const auto child = childtest::forkChild (
            [value]
            {
                // Must come before the first startupLog call, which settles the switch for this
                // child. Null removes the variable, while "" leaves it set but empty; neither may
                // create the file.
                if (value != nullptr)
                    setenv ("ZELLBOX_STARTUP_LOG", value, 1);
                else
                    unsetenv ("ZELLBOX_STARTUP_LOG");

                zell::startupLog ("initialise");
                zell::startupLog ("splash made");
            });
        const auto ending = childtest::waitForChild (child, 20000);
        EXPECT_TRUE (ending.ended && ending.exitCode == 0);
    };

    runChild (nullptr);
    runChild ("");
    EXPECT_FALSE (log.exists());

    // Both children append to the same file, so two runs of two steps give the four lines expected
    // below.
    runChild ("1");
    runChild ("yes");
    const auto text = childtest::fileTextFrom (log, 0);
    EXPECT_TRUE (childtest::hasOnlyCrLfLineEnds (text));

    juce::StringArray lines;
    // Each of the two characters is a separator, so every CR LF leaves an empty token that has to
    // be removed.
    lines.addTokens (text, "\r\n", {});
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 4) << text;

    for (int i = 0; i < lines.size(); ++i)
    {
        SCOPED_TRACE (lines[i]);
        const auto& line = lines[i];
        EXPECT_TRUE (line.endsWith (i % 2 == 0 ? " ms  initialise" : " ms  splash made"));
        const auto number = line.upToFirstOccurrenceOf (" ms  ", false, false);
        EXPECT_GE (number.length(), 7);
        EXPECT_GT (number.trim().getDoubleValue(), 0.0);
    }
    // Only lines of the same child can be compared: lines[2] comes from a new process, whose clock
    // starts again.
    EXPECT_GE (lines[1].getDoubleValue(), lines[0].getDoubleValue());
}

// The real program logs the steps of its start-up in their order, whatever runs beside them (the SoundFont loads
// on a thread of its own), with the main window's own steps inside its step.
TEST (StartupLogProgram, TheProgramLogsItsStepsInOrder)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display";

    const auto log = zell::dataFolder().getChildFile ("StartupLog.txt");
    const auto before = log.existsAsFile() ? log.getSize() : 0;
    const auto child = childtest::startProgram (ZELLBOX_APP_PATH, {"ZELLBOX_STARTUP_LOG=1"});
    ASSERT_GT (child, 0);

    juce::String text;

    // The awaited text is the last expected step, so the polling ends once the log is complete, or
    // after about 30 s of sleeping.
    for (int waited = 0; waited < 30000 && !text.contains (" ms  main window made"); waited += 50)
    {
        juce::Thread::sleep (50);
        text = childtest::fileTextFrom (log, before);
    }

    kill (child, SIGTERM);
    childtest::waitForChild (child, 20000);

    juce::StringArray lines;
    lines.addTokens (text, "\r\n", {});
    lines.removeEmptyStrings();

    const juce::StringArray expected{"initialise",
                                     "splash made",
                                     "engine start",
                                     "engine made",
                                     "built-in plugins + AirWindows",
                                     "temp folders purged",
                                     "plugin list loaded",
                                     "audio + MIDI devices opened",
                                     "device checks done",
                                     "inputs enabled",
                                     "sound font loaded",
                                     "main window made"};
    juce::StringArray steps;
    double last = 0.0;
    bool windowStepsInside = false;

    for (const auto& line : lines)
    {
        const auto step = line.fromFirstOccurrenceOf (" ms  ", false, false);
        const auto milliseconds = line.upToFirstOccurrenceOf (" ms  ", false, false).trim().getDoubleValue();
        // Equal times are allowed, since neighbouring steps can round to the same six digits.
        EXPECT_GE (milliseconds, last) << text;
        last = milliseconds;

        // The window's own steps carry two more spaces after the separator, which tells them from
        // the main steps. They stay out of the list and must follow "sound font loaded"; the flag
        // starts false, so a log without them fails too.
        if (step.startsWith ("  main window: "))
            windowStepsInside = steps.size() > 0 && steps[steps.size() - 1] == "sound font loaded";
        else
            steps.add (step);
    }

    EXPECT_EQ (steps, expected) << text;
    EXPECT_TRUE (windowStepsInside) << text;
}
