#include "app/DataFolder.h"
#include "app/StartupLog.h"

#include "ChildProcessSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
const auto loadedAt = std::chrono::steady_clock::now();
}

TEST (StartupLogLine, SixSignificantDigitsPaddedToSeven)
{
    struct Case
    {
        double milliseconds;
        const char* expected;
    };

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

    runChild ("1");
    runChild ("yes");
    const auto text = childtest::fileTextFrom (log, 0);
    EXPECT_TRUE (childtest::hasOnlyCrLfLineEnds (text));

    juce::StringArray lines;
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
    EXPECT_GE (lines[1].getDoubleValue(), lines[0].getDoubleValue());
}
